/*
 * Retires a heart once its loss clip ends and, when its object is enabled again, shows it enlarged
 * and offset before tweening it home.
 */
#include "fighters/LifeBehaviour.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Trig.h"
#include "engine/tween/TweenService.h"

namespace Velmora::Tsubaro {

void LifeBehaviour::Awake() {
    m_animator = gameObject().GetComponent<engine::Animator>();
    m_rect = engine::UIRect::Of(gameObject());
}

void LifeBehaviour::Start() {
    // Until this clears, OnEnable returns early, so a heart enabled before Start gets no fly-in.
    m_firstFrame = false;
}

void LifeBehaviour::Die() {
    if (m_animator) m_animator->SetTrigger("Failed");
}

void LifeBehaviour::Reset() {
    gameObject().SetActive(true);
}

void LifeBehaviour::Destroy() {
    if (m_animator) m_animator->Rebind();
    gameObject().SetActive(false);
}

void LifeBehaviour::OnEnable() {
    if (m_firstFrame || !m_rect) return;
    engine::Transform& t = transform();
    // Position and size are read before being changed below, because they are the tweens' end
    // values.
    const engine::Vec3 position = t.position();
    const engine::Vec2 size = m_rect->size();
    m_rect->SetSize(size * 3);
    // One unit right and one down along the heart's own axes.
    const float a = t.eulerAngles().z * engine::kDeg2Rad;
    const float c = engine::Cos(a), s = engine::Sin(a);
    // At 0 degrees the offset is (1, -1); at 90 degrees it is (1, 1).
    t.SetPosition(position + engine::Vec3{c + s, s - c, 0});

    auto& tweens = engine::Tweens();
    tweens.Move(&gameObject(), position, 0.3f).SetDelay(0.5f);
    engine::UIRect* rect = m_rect;
    // Same delay and duration as the move, so both finish together.
    tweens
        .Vec2To(
            rect, [rect] { return rect->size(); }, [rect](engine::Vec2 v) { rect->SetSize(v); },
            size, 0.3f)
        .SetDelay(0.5f);
    if (m_animator) m_animator->SetTrigger("Appear");
}

}  // namespace Velmora::Tsubaro
