/*
 * Builds a circle that stays round: radius 0.5 at scale (2, 3) gives 1.5.
 */
#include "engine/physics/CircleCollider2D.h"

#include <algorithm>

namespace engine {

Shape2D CircleCollider2D::WorldShape() const {
    auto [center, s] = WorldPlacement();
    float r = radius * std::max(s.x, s.y);
    return {Shape2D::Kind::Circle, center, {r, r}};
}

}  // namespace engine
