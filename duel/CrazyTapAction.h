#pragma once
#include <cstdint>
#include <string>

#include "duel/Action.h"
#include "engine/core/ClassState.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"

namespace engine {
class AudioEventEmitter;
class GameObject;
class Text;
}  // namespace engine

namespace Velmora::Tsubaro {

// The crazy-tap tug of war of every last turn.
class CrazyTapAction : public Action {
public:
    // The bar from 0 (lost) to 1 (won), read by the ninja and the crazy-tap effects.
    static inline float m_state = 0.4f;

    // Editor data.
    float m_maxIncPerTouch = 0.05f;
    float m_decPerHit = 0.1f;
    engine::GameObject* m_sprite = nullptr;
    engine::GameObject* m_indicator = nullptr;
    engine::GameObject* m_limitMin = nullptr;
    engine::GameObject* m_limitMax = nullptr;
    engine::GameObject* m_ninjaProgressBar = nullptr;
    engine::GameObject* m_ninjaHead = nullptr;
    engine::GameObject* m_samuraiHead = nullptr;
    engine::Text* m_tapsCountText = nullptr;
    std::string m_ostEvent;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnTriggerEnter2D(const engine::TriggerContact& contact) override;

    // One samurai strike during a last turn.
    void SetCrazyTapHit();
    void Reset() override;

    std::int32_t tapsCount() const { return m_tapsCount; }

private:
    void SetTouch();
    void LimitState();
    void SetIndicatorPosition();
    engine::Routine Vibrate();
    engine::Routine RotateShuriken();
    static float ClampedState();

    std::int32_t m_tapsCount = 0;
    engine::Vec2 m_position{};
    engine::Tween m_ninjaHeadShakeTween, m_samuraiHeadShakeTween;
    engine::Weak<engine::AudioEventEmitter> m_ostEmitter;

    static inline engine::ClassState::Registrar s_reset{[] { m_state = 0.4f; }};
};

}  // namespace Velmora::Tsubaro
