#include "engine/physics/CircleCollider2D.h"

#include <algorithm>

namespace engine {

Shape2D CircleCollider2D::WorldShape() const {
    Vec2 s = WorldScale();
    float r = radius * std::max(s.x, s.y);
    return {Shape2D::Kind::Circle, WorldCenter(), {r, r}};
}

}  // namespace engine
