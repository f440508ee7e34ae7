/*
 * Carries positions between world space, a transform's local space and window pixels. A camera
 * gives a ScreenMap, the map and a transform give a ScreenFrame, and MakeQuad turns a local
 * rectangle seen through that frame into the pivot, size and rotation a backend draws from. World
 * y grows upwards and window y downwards, which is why the vertical terms carry a minus sign.
 */
#include "engine/render/ScreenGeometry.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/core/Trig.h"

namespace engine {

namespace {
float Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
}  // namespace

ScreenMap ScreenMap::Of(const Camera& camera) {
    Rect view = camera.WorldViewRect();
    const Rect& vp = camera.viewport();
    ScreenMap m;
    m.sx = view.width > 0 ? vp.width / view.width : 1;
    m.sy = view.height > 0 ? vp.height / view.height : 1;
    m.ox = vp.x - view.x * m.sx;
    // A view 10 units high with its bottom at -5, in a viewport 960 pixels high at y 0, gives sy =
    // 96 and oy = 960 - 480 = 480: world y 0 lands at mid-height, world y -5 on the bottom edge.
    m.oy = vp.y + vp.height + view.y * m.sy;
    return m;
}

ScreenFrame ScreenFrame::Of(const Transform& t, const ScreenMap& map) {
    // The axes are measured over a long span: canvas units are tiny in world units, and the
    // difference of two nearby world points would lose most of its digits.
    constexpr float kSpan = 1024;
    Vec2 o = map.ToScreen(t.TransformPoint({0, 0, 0}));
    Vec2 x = map.ToScreen(t.TransformPoint({kSpan, 0, 0}));
    Vec2 y = map.ToScreen(t.TransformPoint({0, kSpan, 0}));
    return {o, (x - o) * (1 / kSpan), (y - o) * (1 / kSpan)};
}

bool ScreenFrame::ToLocal(Vec2 screen, Vec2& local) const {
    float det = axisX.x * axisY.y - axisX.y * axisY.x;
    // Cramer's rule on origin + axisX * x + axisY * y = screen. Parallel or zero axes have no
    // single answer, and `local` is then left untouched.
    if (std::fabs(det) < 1e-12f) return false;
    Vec2 d = screen - origin;
    local = {(d.x * axisY.y - d.y * axisY.x) / det, (axisX.x * d.y - axisX.y * d.x) / det};
    return true;
}

Vec2 ScreenQuad::Corner(float u, float v) const {
    float r = rotation * kDeg2Rad;
    Vec2 right{Cos(r), -Sin(r)};
    Vec2 up{-Sin(r), -Cos(r)};
    return position + right * ((u - pivot.x) * size.x) + up * ((v - pivot.y) * size.y);
}

Rect ScreenQuad::Bounds() const {
    Vec2 c[4] = {Corner(0, 0), Corner(1, 0), Corner(0, 1), Corner(1, 1)};
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const Vec2& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

ScreenQuad MakeQuad(const ScreenFrame& f, const Rect& local) {
    ScreenQuad q;
    float lx = f.axisX.Length(), ly = f.axisY.Length();
    // The rotation follows the up axis; a mirrored frame shows as a horizontal flip.
    float r = ly > 0 ? Atan2(-f.axisY.x, -f.axisY.y) : Atan2(-f.axisX.y, f.axisX.x);
    q.rotation = r / kDeg2Rad;
    Vec2 right{Cos(r), -Sin(r)};
    q.size = {local.width * lx, local.height * ly};
    // The local origin becomes the pivot: a rectangle that starts at x -1 and is 4 wide has pivot
    // 0.25. A zero width or height cannot be divided by, so the middle stands in.
    q.pivot = {local.width != 0 ? -local.x / local.width : 0.5f,
               local.height != 0 ? -local.y / local.height : 0.5f};
    q.position = f.origin;
    if (ly > 0 && Dot(f.axisX, right) < 0) FlipAboutPivot(q, true, false);
    return q;
}

void FlipAboutPivot(ScreenQuad& q, bool flipX, bool flipY) {
    if (flipX) {
        q.flipX = !q.flipX;
        q.pivot.x = 1 - q.pivot.x;
    }
    if (flipY) {
        q.flipY = !q.flipY;
        q.pivot.y = 1 - q.pivot.y;
    }
}

Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width),
          y1 = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that do not meet give a zero size, not a negative one.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

}  // namespace engine
