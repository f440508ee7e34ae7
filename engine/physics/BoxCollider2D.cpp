#include "engine/physics/BoxCollider2D.h"

namespace engine {

Shape2D BoxCollider2D::WorldShape() const {
    Vec2 s = WorldScale();
    return {Shape2D::Kind::Box, WorldCenter(), {size.x * s.x / 2, size.y * s.y / 2}};
}

}  // namespace engine
