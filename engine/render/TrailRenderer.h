#pragma once
#include <vector>

#include "engine/render/WorldRenderer.h"

namespace engine {

// A fading line behind a moving object: while emitting, each rendered frame in which the
// object has moved at least minVertexDistance adds its world position; points older than
// `time` seconds drop off, emitting or not.
class TrailRenderer : public WorldRenderer {
public:
    struct Point {
        Vec3 position;
        double time;
    };

    bool emitting = true;
    float time = 0.5f;   // seconds a point lives
    float width = 0.1f;  // world units
    float minVertexDistance = 0.01f;
    Color headColor = Color::white();
    Color tailColor{1, 1, 1, 0};

    const std::vector<Point>& points() const { return m_points; }
    void Clear() { m_points.clear(); }

    bool WorldBounds(Rect& out) const override;

protected:
    void BeforeRender(double now) override;
    void Draw(RenderContext& ctx) override;

private:
    std::vector<Point> m_points;  // oldest first
};

}  // namespace engine
