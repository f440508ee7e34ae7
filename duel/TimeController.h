#pragma once
#include <cstdint>
#include <string>

#include "duel/TimeScaleChanges.h"
#include "engine/core/ClassState.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class AudioEventEmitter;
class Text;
}  // namespace engine
namespace Velmora_Utils::GameEvent {
class GameEvent;
}
namespace Velmora_Utils::Variables {
struct FloatVariable;
}

namespace Velmora::Tsubaro {

// Counts the turns and draws the game speed from the difficulty schedule.
class TimeController : public engine::Component {
public:
    // Class-wide turn state, read across the duel; it outlives scene loads. The restart count
    // lasts for the whole run of the application.
    static inline float m_timeScale = 1;
    static inline std::int32_t m_turn = 1;
    static inline std::int32_t m_rounds = 1;
    static inline std::int32_t m_timesTurnsRestarted = 0;
    static inline bool m_isLastTurn = false;

    // Editor data.
    Velmora_Utils::GameEvent::GameEvent* m_onTimeScaleChanged = nullptr;
    Velmora_Utils::Variables::FloatVariable* m_currentBlockProbability = nullptr;
    std::int32_t m_turnsLimit = 100;
    std::string m_ostEvent;
    engine::Text* m_roundsText = nullptr;
    const TimeScaleChanges* m_timeScaleChanges = nullptr;

    void Start() override;

    // Once per samurai the duel moves on to, before its prepare notification.
    void NextTurn();
    void EvaluateTurn();
    // On the action-failed event: a failed crazy-tap turn is over at once.
    void OnNinjaFail();

    // The schedule passed its checks at start: turns can be evaluated.
    bool scheduleReady() const { return m_scheduleReady; }
    engine::AudioEventEmitter* ostEmitter() const { return m_ostEmitter.get(); }

private:
    engine::Weak<engine::AudioEventEmitter> m_ostEmitter;
    bool m_scheduleReady = false;

    static inline engine::ClassState::Registrar s_reset{[] {
        m_timeScale = 1;
        m_turn = 1;
        m_rounds = 1;
        m_timesTurnsRestarted = 0;
        m_isLastTurn = false;
    }};
};

// Shows "Turn: " and the turn number.
class Turn : public engine::Component {
public:
    void Start() override;
    void SetTurn();

private:
    engine::Text* m_text = nullptr;
};

// Shows "Time Scale: " and the game speed.
class Velocity : public engine::Component {
public:
    void Start() override;
    void SetVelocity();

private:
    engine::Text* m_text = nullptr;
    std::string m_line;  // kept: the line is rebuilt at every change of pace
};

}  // namespace Velmora::Tsubaro
