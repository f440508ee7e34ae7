#include "engine/physics/Collider2D.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/Physics2D.h"

namespace engine {

void Collider2D::Awake() {
    gameObject().engine().GetService<Physics2D>().Add(this);
}

void Collider2D::OnDisable() {
    ++m_session;
}

void Collider2D::OnDestroy() {
    if (auto* p = gameObject().engine().FindService<Physics2D>()) p->Remove(this);
}

Vec2 Collider2D::WorldCenter() const {
    return transform().TransformPoint({offset.x, offset.y, 0}).xy();
}

Vec2 Collider2D::WorldScale() const {
    Vec3 s = transform().lossyScale();
    return {std::fabs(s.x), std::fabs(s.y)};
}

}  // namespace engine
