#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

namespace engine {
class GameObject;
}

namespace Velmora::Tsubaro {

// Pulses an action's graphic three times with a beep each time it is shown.
class ActionGraphicController : public engine::Component {
public:
    static constexpr float ANIM_SCALE = 1.1f;
    static constexpr float ANIM_SCALE_LOOP_DURATION = 0.075f;

    engine::GameObject* m_sprite = nullptr;
    std::string m_beepEvent;

    void Awake() override;
    void OnEnable() override;

private:
    engine::Tween m_pulse;
    engine::Vec3 m_restScale = engine::Vec3::one();
    int m_legs = 0;
};

}  // namespace Velmora::Tsubaro
