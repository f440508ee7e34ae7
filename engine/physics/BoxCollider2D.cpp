/*
 * Turns a box's full size into scaled half extents for physics.
 */
#include "engine/physics/BoxCollider2D.h"

namespace engine {

Shape2D BoxCollider2D::WorldShape() const {
    auto [center, s] = WorldPlacement();
    return {Shape2D::Kind::Box, center, {size.x * s.x / 2, size.y * s.y / 2}};
}

}  // namespace engine
