#pragma once
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"

namespace Velmora::Tsubaro {

// One falling petal of the crazy-tap burst; each activation draws a new size and speed.
class Petal : public engine::Component {
public:
    engine::Vec2 m_minMaxVelocity{1, 1};  // falling speed range, world units per second
    engine::Vec2 m_minMaxScale{1, 1};     // uniform scale range
    bool m_removeAtHigh = false;          // fade out at a drawn height
    engine::Vec2 m_highBounds{1.85f, 0.21f};

    // Stops the flutter and fades the petal out, then switches it off.
    void Remove();

    float velocity() const { return m_velocity; }
    float removeHigh() const { return m_removeHigh; }
    bool beingRemoved() const { return m_beingRemoved; }

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void OnBecameInvisible() override;

private:
    engine::SpriteRenderer* m_spriteRenderer = nullptr;
    engine::Animator* m_animator = nullptr;
    float m_velocity = 0;
    bool m_beingRemoved = false;
    float m_removeHigh = 0;
    engine::Tween m_fadeOutTween;
    engine::Color m_originalColor;
};

}  // namespace Velmora::Tsubaro
