/*
 * A petal's life runs from one activation to the next switch-off. OnEnable draws its size and
 * speed, Update lowers it by that speed, and Remove fades it before deactivating the object. The
 * flag m_beingRemoved ties these together: while it is set Update does nothing, so the petal hangs
 * still as it fades. Awake must have run first, since the other methods use the components and the
 * colour it stores.
 */
#include "fighters/effects/Petal.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/tween/TweenService.h"

namespace Velmora::Tsubaro {

void Petal::Awake() {
    m_spriteRenderer = gameObject().GetComponent<engine::SpriteRenderer>();
    m_animator = gameObject().GetComponent<engine::Animator>();
    if (m_spriteRenderer) m_originalColor = m_spriteRenderer->color;
}

void Petal::OnEnable() {
    // One draw serves all three axes, so the petal keeps its proportions.
    float s = engine::Random::RangeFloat(m_minMaxScale.x, m_minMaxScale.y);
    m_velocity = engine::Random::RangeFloat(m_minMaxVelocity.x, m_minMaxVelocity.y);
    transform().SetLocalScale({s, s, s});
    // Larger petals flutter more slowly.
    if (m_animator) m_animator->SetSpeed(1 / s);
    if (m_removeAtHigh) {
        if (m_spriteRenderer) m_spriteRenderer->color = m_originalColor;
        m_removeHigh = engine::Random::RangeFloat(m_highBounds.x, m_highBounds.y);
    }
}

void Petal::Update() {
    if (m_beingRemoved) return;
    engine::Vec3 p = transform().position();
    // Scaled by the frame time: a speed of 2 over a 0.02 s frame lowers the petal by 0.04.
    p.y -= m_velocity * engine::Time::deltaTime();
    transform().SetPosition(p);
    if (m_removeAtHigh && p.y <= m_removeHigh) Remove();
}

void Petal::Remove() {
    m_beingRemoved = true;
    if (m_animator) m_animator->SetSpeed(0);
    // Without a renderer there is nothing to fade, so the petal switches off at once.
    if (!m_spriteRenderer) {
        m_beingRemoved = false;
        gameObject().SetActive(false);
        return;
    }
    engine::SpriteRenderer* r = m_spriteRenderer;
    m_fadeOutTween.Kill();
    m_fadeOutTween = engine::Tweens()
                         .FadeTo(
                             this, [r] { return r->color; }, [r](engine::Color c) { r->color = c; },
                             0, 1.0f / 3.0f)
                         .OnComplete([this] {
                             // Cleared before the object is switched off, so that OnDisable does
                             // not take this finished fade for an interrupted one and kill the
                             // tween from inside its own callback.
                             m_beingRemoved = false;
                             gameObject().SetActive(false);
                         });
}

void Petal::OnDisable() {
    // Switched off mid-fade (left the view, or the pool went dark): the next activation is a
    // fresh petal, not the tail of the old fade.
    if (m_beingRemoved) {
        m_fadeOutTween.Kill();
        m_beingRemoved = false;
    }
}

void Petal::OnBecameInvisible() {
    gameObject().SetActive(false);
}

}  // namespace Velmora::Tsubaro
