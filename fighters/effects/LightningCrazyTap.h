#pragma once
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"

namespace Velmora::Tsubaro {

// The lightning strike of the crazy-tap turn, with a white flash that fades out.
class LightningCrazyTap : public engine::Component {
public:
    // Editor: the flash sprite.
    engine::SpriteRenderer* m_fadeOut = nullptr;

    // Only on a last turn: shows the bolt, flashes, plays "Rayo".
    void Appear();
    // The bolt clip's closing event: hides the bolt.
    void Disappear();

    void Start() override;

private:
    void Find();

    engine::Animator* m_animator = nullptr;
    engine::SpriteRenderer* m_spriteRenderer = nullptr;
    engine::Tween m_fadeTween;
    bool m_found = false;
};

}  // namespace Velmora::Tsubaro
