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
    Vec3 o = f.Apply({0, 0, 0});
    Vec3 ax = (f.Apply({kSpan, 0, 0}) - o) * (1 / kSpan);
    Vec3 ay = (f.Apply({0, kSpan, 0}) - o) * (1 / kSpan);
    float xs[2] = {local.x, local.x + local.width};
    float ys[2] = {local.y, local.y + local.height};
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool first = true;
    for (float x : xs)
        for (float y : ys) {
            float px = o.x + ax.x * x + ay.x * y, py = o.y + ax.y * x + ay.y * y;
            if (first) {
                x0 = x1 = px;
                y0 = y1 = py;
                first = false;
            }
            x0 = std::min(x0, px);
            x1 = std::max(x1, px);
            y0 = std::min(y0, py);
            y1 = std::max(y1, py);
        }
    return {x0, y0, x1 - x0, y1 - y0};
}

Color Clamped(Color c) {
    return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
            std::clamp(c.a, 0.0f, 1.0f)};
}

}  // namespace engine
