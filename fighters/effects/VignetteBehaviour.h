#pragma once
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/ui/Image.h"

namespace Velmora::Tsubaro {

// A vignette whose whole look is its clip, started by the trigger "Animate".
class VignetteBehaviour : public engine::Component {
public:
    void Animate();

    void Start() override;

private:
    engine::Animator* m_animator = nullptr;
    engine::Image* m_image = nullptr;
};

}  // namespace Velmora::Tsubaro
