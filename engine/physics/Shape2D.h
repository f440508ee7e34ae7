#pragma once
#include "engine/core/Math.h"

namespace engine {

// A collider's shape in world units: an axis-aligned box or a circle.
struct Shape2D {
    enum class Kind { Box, Circle };
    Kind kind = Kind::Box;
    Vec2 center{};
    Vec2 half{};  // box: half extents; circle: the radius on both axes
    float minX() const { return center.x - half.x; }
    float maxX() const { return center.x + half.x; }
    float minY() const { return center.y - half.y; }
    float maxY() const { return center.y + half.y; }
};

// Shapes that only touch along an edge or at a point do not overlap.
bool Overlap(const Shape2D& a, const Shape2D& b);

}  // namespace engine
