/*
 * Keeps a trail of timed world positions. BeforeRender drops the expired ones and may add the
 * current one, WorldBounds boxes what is left, and Draw maps the points to the screen and hands
 * them to the backend.
 */
#include "engine/render/TrailRenderer.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine {

void TrailRenderer::BeforeRender(double now) {
    // Points are stored oldest first, so the first one still young enough ends the expired run; if
    // there is none, the whole list goes.
    auto alive = std::find_if(m_points.begin(), m_points.end(),
                              [&](const Point& p) { return now - p.time < time; });
    m_points.erase(m_points.begin(), alive);
    if (!emitting || !isActiveAndEnabled()) return;
    Vec3 here = transform().position();
    if (m_points.empty() || (here - m_points.back().position).Length() >= minVertexDistance)
        m_points.push_back({here, now});
}

bool TrailRenderer::WorldBounds(Rect& out) const {
    if (m_points.empty()) return false;
    float x0 = m_points[0].position.x, x1 = x0, y0 = m_points[0].position.y, y1 = y0;
    for (const Point& p : m_points) {
        x0 = std::min(x0, p.position.x);
        x1 = std::max(x1, p.position.x);
        y0 = std::min(y0, p.position.y);
        y1 = std::max(y1, p.position.y);
    }
    // Half the width goes on each side: points from x 0 to 2 with width 0.5 give a box starting at
    // -0.25 and 2.5 wide.
    float h = width / 2;
    out = {x0 - h, y0 - h, x1 - x0 + width, y1 - y0 + width};
    return true;
}

void TrailRenderer::Draw(RenderContext& ctx) {
    // One point makes no line, though WorldBounds already gives it a box.
    if (m_points.size() < 2) return;
    ctx.scratch.clear();
    for (const Point& p : m_points) ctx.scratch.push_back(ctx.map.ToScreen(p.position));
    TrailDraw d;
    d.source = &gameObject();
    d.points = ctx.scratch;
    d.width = width * ctx.map.sy;
    d.headColor = Clamped(headColor);
    d.tailColor = Clamped(tailColor);
    d.sortingOrder = sortingOrder;
    d.clip = ctx.clip;
    ctx.backend.DrawTrail(d);
}

}  // namespace engine
