/*
 * Ties a world renderer's life to the engine's Renderer, which it joins once on waking and leaves
 * on destruction. isVisible uses the flag followed at the last rendered frame when there is one,
 * and otherwise asks the Renderer to test against its last views. The box and colour helpers at
 * the end are shared with the concrete renderers.
 */
#include "engine/render/WorldRenderer.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

namespace engine {

void WorldRenderer::Awake() {
    if (m_registered) return;
    m_registered = true;
    Renderer::Of(gameObject().engine()).Add(this);
}

void WorldRenderer::OnEnable() {
    if (m_watchedSlot >= 0)
        if (Renderer* r = gameObject().engine().FindService<Renderer>()) r->Wake(*this);
}

void WorldRenderer::OnDestroy() {
    if (!m_registered) return;
    m_registered = false;
    if (Renderer* r = gameObject().engine().FindService<Renderer>()) r->Remove(this);
}

bool WorldRenderer::isVisible() const {
    if (m_visibleKnown) return m_visible;
    Renderer* r = gameObject().engine().FindService<Renderer>();
    return r && r->SeenByLastViews(*this);
}

Rect WorldBox(const Transform& t, const Rect& local) {
    constexpr float kSpan = 1024;  // see ScreenFrame::Of
    const Transform::WorldFrame& f = t.cachedWorldFrame();
    const Vec3 o = f.Apply({0, 0, 0});
    // Subtracting the origin leaves only the axis direction. Measuring over 1024 units and scaling
    // back shrinks the rounding error of a far-off origin: 0.001 in the difference becomes about
    // 0.000001 per unit.
    const Vec3 ax = (f.Apply({kSpan, 0, 0}) - o) * (1 / kSpan);
    const Vec3 ay = (f.Apply({0, kSpan, 0}) - o) * (1 / kSpan);
    const float xa = local.x, xb = local.x + local.width;
    const float ya = local.y, yb = local.y + local.height;
    // The four corners in this order, each folded into the box as it comes.
    const float px0 = o.x + ax.x * xa + ay.x * ya, py0 = o.y + ax.y * xa + ay.y * ya;
    const float px1 = o.x + ax.x * xa + ay.x * yb, py1 = o.y + ax.y * xa + ay.y * yb;
    const float px2 = o.x + ax.x * xb + ay.x * ya, py2 = o.y + ax.y * xb + ay.y * ya;
    const float px3 = o.x + ax.x * xb + ay.x * yb, py3 = o.y + ax.y * xb + ay.y * yb;
    // All four corners count because the transform may turn or mirror the rectangle: a unit square
    // turned 45 degrees needs a box about 1.41 on a side.
    const float x0 = std::min(std::min(std::min(px0, px1), px2), px3);
    const float x1 = std::max(std::max(std::max(px0, px1), px2), px3);
    const float y0 = std::min(std::min(std::min(py0, py1), py2), py3);
    const float y1 = std::max(std::max(std::max(py0, py1), py2), py3);
    return {x0, y0, x1 - x0, y1 - y0};
}

Color Clamped(Color c) {
    return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
            std::clamp(c.a, 0.0f, 1.0f)};
}

}  // namespace engine
