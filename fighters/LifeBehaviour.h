#pragma once
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/ui/UIRect.h"

namespace Velmora::Tsubaro {

// One heart of the lives bar: plays its loss clip and flies back in when the life returns.
class LifeBehaviour : public engine::Component {
public:
    engine::Animator* m_animator = nullptr;
    engine::UIRect* m_rect = nullptr;
    bool m_firstFrame = true;

    // The loss clip ("Failed").
    void Die();
    // Brings the heart back.
    void Reset();
    // Animation event at the end of the loss clip.
    void Destroy();

    void Awake() override;
    void Start() override;
    void OnEnable() override;
};

}  // namespace Velmora::Tsubaro
