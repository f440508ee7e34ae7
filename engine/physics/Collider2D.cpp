/*
 * Ties a collider's life to the physics world: registered on Awake, listed while enabled, removed
 * on destroy.
 */
#include "engine/physics/Collider2D.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/Physics2D.h"

namespace engine {

void Collider2D::Awake() {
    gameObject().engine().GetService<Physics2D>().Add(this);
}

void Collider2D::OnEnable() {
    gameObject().engine().GetService<Physics2D>().SwitchedOn(this);
}

void Collider2D::OnDisable() {
    // The new count makes a contact that spans an off-and-on exit and enter again.
    ++m_session;
    if (auto* p = gameObject().engine().FindService<Physics2D>()) p->SwitchedOff(this);
}

void Collider2D::OnDestroy() {
    if (auto* p = gameObject().engine().FindService<Physics2D>()) p->Remove(this);
}

Collider2D::Placement Collider2D::WorldPlacement() const {
    const Transform& t = transform();
    Vec3 p = t.position();
    Vec3 s = t.lossyScale();
    Vec2 scale{std::fabs(s.x), std::fabs(s.y)};
    // The signed scale mirrors the offset: 1 at scale -2 lands at -2.
    return {{p.x + offset.x * s.x, p.y + offset.y * s.y}, scale};
}

}  // namespace engine
