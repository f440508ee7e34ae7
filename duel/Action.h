#pragma once
#include <cstdint>

#include "engine/core/Component.h"

namespace Velmora_Utils::GameEvent {
class GameEvent;
}
namespace Velmora_Utils::Variables {
struct BoolVariable;
}

namespace Velmora::Tsubaro {

class ActionTimeBar;

// A quick-time action: counts its time limit against the game speed, declares its result
// once, and leaves the screen with a shake after a failure.
class Action : public engine::Component {
public:
    static constexpr bool SUCCEDED = true;
    static constexpr bool FAILED = false;

    // Editor data.
    ActionTimeBar* m_timeBar = nullptr;
    Velmora_Utils::Variables::BoolVariable* m_inputEnabled = nullptr;  // none: always enabled
    Velmora_Utils::GameEvent::GameEvent* onSuccess = nullptr;
    Velmora_Utils::GameEvent::GameEvent* onFail = nullptr;
    float m_actionTime = 1;
    float m_baseDuration = 0.3f;
    float m_strength = 0.3f;
    std::int32_t m_vibrato = 50;

    virtual void DeclareResultAs(bool succeded);
    virtual void Reset();
    // After a failure: shake, then reset and hide.
    void ShakeAndReset();

    void OnEnable() override;
    void Update() override { CountTime(); }

    float currentTime() const { return m_currentTime; }
    bool dying() const { return m_dying; }
    // The time limit this frame: the authored limit at the current game speed.
    float Limit() const;

protected:
    bool IsSucceded() const { return m_isSucceded; }
    void SetIsSucceded(bool value) { m_isSucceded = value; }
    bool InputEnabled() const;
    // One counting step: time, bar, timeout.
    void CountTime();

    float m_currentTime = 0;

private:
    bool m_dying = false;
    bool m_isSucceded = false;
};

}  // namespace Velmora::Tsubaro
