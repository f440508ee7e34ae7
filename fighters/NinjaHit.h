#pragma once
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"

namespace Velmora::Tsubaro {

// A hit flash of the ninja's blows: its clip "NinjaVisualHit" grows the flash from nothing and
// ends with DeactiveAfterTime.
class NinjaHit : public engine::Component {
public:
    engine::Animator* m_animator = nullptr;

    // Shows the flash; a flash still showing starts again from its first frame.
    void Play();
    // Animation event at the end of the flash clip.
    void DeactiveAfterTime();

    void Awake() override;
};

}  // namespace Velmora::Tsubaro
