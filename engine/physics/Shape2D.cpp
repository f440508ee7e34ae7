/*
 * Tests two shapes for overlap with one formula per pair of kinds, comparing squared distances so
 * that no square root is needed.
 */
#include "engine/physics/Shape2D.h"

#include <algorithm>

namespace engine {

namespace {
bool BoxCircle(const Shape2D& box, const Shape2D& circle) {
    // Clamping the circle's centre to the box gives the box's nearest point. A centre inside the
    // box is its own nearest point, at distance 0.
    float nx = std::clamp(circle.center.x, box.minX(), box.maxX());
    float ny = std::clamp(circle.center.y, box.minY(), box.maxY());
    float dx = circle.center.x - nx, dy = circle.center.y - ny;
    return dx * dx + dy * dy < circle.half.x * circle.half.x;
}
}  // namespace

bool Overlap(const Shape2D& a, const Shape2D& b) {
    using K = Shape2D::Kind;
    if (a.kind == K::Box && b.kind == K::Box)
        return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() &&
               b.minY() < a.maxY();
    if (a.kind == K::Circle && b.kind == K::Circle) {
        float dx = a.center.x - b.center.x, dy = a.center.y - b.center.y;
        float r = a.half.x + b.half.x;
        return dx * dx + dy * dy < r * r;
    }
    // One of each kind is left; BoxCircle wants the box first.
    return a.kind == K::Box ? BoxCircle(a, b) : BoxCircle(b, a);
}

}  // namespace engine
