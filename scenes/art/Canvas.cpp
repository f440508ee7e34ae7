/*
 * Paints anti-aliased shapes into a byte buffer that can become a texture. A shape converts its
 * frame coordinates to view pixels, describes itself as a signed distance with a bounding box, and
 * passes both to Paint. Paint turns distance into coverage and hands the touched pixels to Blend,
 * which mixes them over what is there and stores the result. The view and the frame persist
 * between calls, so set both before the shapes that rely on them.
 */
#include "scenes/art/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Trig.h"

namespace Velmora::Tsubaro::art {

Color Hex(std::uint32_t rgb, float a) {
    return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, a};
}

Color Mix(Color a, Color b, float t) {
    return {engine::Lerp(a.r, b.r, t), engine::Lerp(a.g, b.g, t), engine::Lerp(a.b, b.b, t),
            engine::Lerp(a.a, b.a, t)};
}

Color Alpha(Color c, float a) {
    return {c.r, c.g, c.b, a};
}

float Hash(int x, int y, int seed) {
    // Unsigned arithmetic wraps on overflow, so negative coordinates and seeds are valid and the
    // same inputs repeat the same value.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // The low 24 bits fit a float exactly, so the result can reach both 0 and 1 but not pass 1.
    return (h & 0xffffff) / static_cast<float>(0xffffff);
}

namespace {

float Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}

float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 pa = p - a, ba = b - a;
    float len2 = Dot(ba, ba);
    // Clamping the projection makes the ends round; a segment of no length falls back to the
    // distance from `a`, so such a capsule is a disc.
    float h = len2 > 0 ? std::clamp(Dot(pa, ba) / len2, 0.0f, 1.0f) : 0.0f;
    return (pa - ba * h).Length();
}

Vec2 Rotate(Vec2 v, float deg) {
    float c = engine::Cos(deg * engine::kDeg2Rad), s = engine::Sin(deg * engine::kDeg2Rad);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace

Canvas::Canvas(int width, int height)
    : m_w(width),
      m_h(height),
      m_vw(width),
      m_vh(height),
      m_px(static_cast<std::size_t>(width) * height * 4, 0) {}

// Clamps the view into the canvas, which lets Set and At index the buffer after testing against
// the view alone. On a canvas 100 wide, x 90 with width 32 leaves a view 10 wide.
void Canvas::SetView(int x, int y, int width, int height) {
    m_vx = std::clamp(x, 0, m_w);
    m_vy = std::clamp(y, 0, m_h);
    m_vw = std::clamp(width, 0, m_w - m_vx);
    m_vh = std::clamp(height, 0, m_h - m_vy);
}

Color Canvas::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_vw || y >= m_vh) return Color::clear();
    const std::uint8_t* p = &m_px[(static_cast<std::size_t>(y + m_vy) * m_w + x + m_vx) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

namespace {
std::uint8_t Byte(float v) {
    // Adding 0.5 before the cut rounds to nearest: 0.5 becomes 128.
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
}
}  // namespace

void Canvas::Set(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= m_vw || y >= m_vh) return;
    std::uint8_t* p = Px(x + m_vx, y + m_vy);
    p[0] = Byte(c.r), p[1] = Byte(c.g), p[2] = Byte(c.b), p[3] = Byte(c.a);
}

void Canvas::SetFrame(float ox, float oy, float scale, bool mirrored) {
    m_ox = ox;
    m_oy = oy;
    m_s = scale;
    // Only the x scale turns negative; m_s stays positive because lengths and radii are scaled by
    // it.
    m_sx = mirrored ? -scale : scale;
}

void Canvas::Blend(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= m_vw || y >= m_vh || c.a <= 0) return;
    if (c.a >= 1) return Set(x, y, c);
    Color d = At(x, y);
    float a = c.a + d.a * (1 - c.a);
    if (a <= 0) return;
    // `k` is what still shows of the old pixel. Half-opaque white over opaque black gives a = 1, k
    // = 0.5 and a mid grey; over a clear pixel k is 0, so its stored black does not darken the
    // edge.
    float k = d.a * (1 - c.a);
    Set(x, y, {(c.r * c.a + d.r * k) / a, (c.g * c.a + d.g * k) / a, (c.b * c.a + d.b * k) / a, a});
}

template <class Sdf>
void Canvas::Paint(const Sdf& sdf, float x0, float y0, float x1, float y1, Color fill,
                   float outline, Color line) {
    // The ring reaches `outline` pixels past the shape and its soft edge half a pixel more; a
    // tighter box would cut it off.
    float grow = outline + 1.5f;
    int ix0 = std::max(0, static_cast<int>(std::floor(x0 - grow)));
    int iy0 = std::max(0, static_cast<int>(std::floor(y0 - grow)));
    int ix1 = std::min(m_vw - 1, static_cast<int>(std::ceil(x1 + grow)));
    int iy1 = std::min(m_vh - 1, static_cast<int>(std::ceil(y1 + grow)));
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) {
            float d = sdf(Vec2{x + 0.5f, y + 0.5f});
            // Coverage falls over one pixel across the edge: full at d = -0.5, half at 0, none at
            // 0.5.
            float inner = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (outline > 0) {
                // Under an opaque fill the ring may cover the inside too; under a see-through
                // fill only the ring itself is inked.
                float outer = std::clamp(0.5f - (d - outline), 0.0f, 1.0f);
                // With an opaque fill and an outline of 3, a pixel on the edge (d = 0) is fully
                // inked and then half covered by the fill, so no background shows between the two.
                float cover = fill.a >= 1 ? outer : outer - inner;
                if (cover > 0) Blend(x, y, Alpha(line, line.a * cover));
            }
            if (inner > 0) Blend(x, y, Alpha(fill, fill.a * inner));
        }
}

void Canvas::Circle(Vec2 c, float r, Color fill, float outline, Color line) {
    Vec2 pc = ToPixel(c);
    float pr = ToPixel(r);
    Paint([&](Vec2 p) { return (p - pc).Length() - pr; }, pc.x - pr, pc.y - pr, pc.x + pr,
          pc.y + pr, fill, outline, line);
}

void Canvas::Capsule(Vec2 a, Vec2 b, float r, Color fill, float outline, Color line) {
    Vec2 pa = ToPixel(a), pb = ToPixel(b);
    float pr = ToPixel(r);
    Paint([&](Vec2 p) { return SegmentDistance(p, pa, pb) - pr; }, std::min(pa.x, pb.x) - pr,
          std::min(pa.y, pb.y) - pr, std::max(pa.x, pb.x) + pr, std::max(pa.y, pb.y) + pr, fill,
          outline, line);
}

void Canvas::Ellipse(Vec2 c, float rx, float ry, float angleDeg, Color fill, float outline,
                     Color line) {
    Vec2 pc = ToPixel(c);
    float prx = ToPixel(rx), pry = ToPixel(ry), m = std::max(prx, pry);
    // Pixel space has y down, so an angle counted upwards turns the other way there.
    float ang = (m_sx < 0 ? angleDeg : -angleDeg);
    // The normalised length is 1 on the rim; scaling by the smaller radius gives pixels, exact
    // along the short axis and approximate elsewhere. Both radii must be above zero, since they
    // divide.
    float k = std::min(prx, pry);
    Paint(
        [&](Vec2 p) {
            Vec2 q = Rotate(p - pc, -ang);
            float len = std::sqrt((q.x / prx) * (q.x / prx) + (q.y / pry) * (q.y / pry));
            return (len - 1) * k;
        },
        pc.x - m, pc.y - m, pc.x + m, pc.y + m, fill, outline, line);
}

void Canvas::Polygon(const std::vector<Vec2>& pts, Color fill, float outline, Color line) {
    if (pts.size() < 3) return;
    std::vector<Vec2> v;
    v.reserve(pts.size());
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (Vec2 p : pts) {
        v.push_back(ToPixel(p));
        x0 = std::min(x0, v.back().x), y0 = std::min(y0, v.back().y);
        x1 = std::max(x1, v.back().x), y1 = std::max(y1, v.back().y);
    }
    Paint(
        [&](Vec2 p) {
            float d = Dot(p - v[0], p - v[0]);
            bool inside = false;
            // `j` trails `i` and starts at the last point, so the closing edge counts too. `d`
            // holds the squared distance to the nearest edge, and the root is taken once at the
            // end.
            for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
                Vec2 e = v[j] - v[i], w = p - v[i];
                float h = std::clamp(Dot(w, e) / std::max(Dot(e, e), 1e-6f), 0.0f, 1.0f);
                Vec2 b = w - e * h;
                d = std::min(d, Dot(b, b));
                // An edge counts only if its ends lie on different sides of the pixel's row, so
                // level edges are skipped and the division is never by zero. An odd number of
                // crossings means inside.
                if ((v[i].y > p.y) != (v[j].y > p.y) &&
                    p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
                    inside = !inside;
            }
            return (inside ? -1.0f : 1.0f) * std::sqrt(d);
        },
        x0, y0, x1, y1, fill, outline, line);
}

void Canvas::Box(Vec2 c, Vec2 half, float angleDeg, float round, Color fill, float outline,
                 Color line) {
    Vec2 pc = ToPixel(c);
    Vec2 ph{ToPixel(half.x), ToPixel(half.y)};
    float pround = ToPixel(round);
    float ang = (m_sx < 0 ? angleDeg : -angleDeg);
    float m = ph.Length();
    Paint(
        [&](Vec2 p) {
            Vec2 q = Rotate(p - pc, -ang);
            // Folds the pixel into one quarter of the box. `round` cuts into the corners without
            // growing the box: with half sizes 13 and 10 and round 3, the point (13, 0) gives 3 +
            // 0 - 3 = 0, on the edge.
            Vec2 d{std::abs(q.x) - ph.x + pround, std::abs(q.y) - ph.y + pround};
            Vec2 o{std::max(d.x, 0.0f), std::max(d.y, 0.0f)};
            return o.Length() + std::min(std::max(d.x, d.y), 0.0f) - pround;
        },
        pc.x - m, pc.y - m, pc.x + m, pc.y + m, fill, outline, line);
}

void Canvas::Crescent(Vec2 c1, float r1, Vec2 c2, float r2, Color fill, float outline, Color line) {
    Vec2 p1 = ToPixel(c1), p2 = ToPixel(c2);
    float pr1 = ToPixel(r1), pr2 = ToPixel(r2);
    // Inside means within the first disc and outside the second. For radii 40 and 30 on one
    // centre, a pixel 35 out gives -5 and one 20 out gives 10, leaving a ring. Removing a disc
    // adds no area, so the first disc's box is enough.
    Paint([&](Vec2 p) { return std::max((p - p1).Length() - pr1, pr2 - (p - p2).Length()); },
          p1.x - pr1, p1.y - pr1, p1.x + pr1, p1.y + pr1, fill, outline, line);
}

std::shared_ptr<engine::Texture> Canvas::ToTexture() const {
    auto t = std::make_shared<engine::Texture>(m_w, m_h);
    PaintInto(*t);
    return t;
}

void Canvas::PaintInto(engine::Texture& t) const {
    for (int y = 0; y < m_h; ++y)
        for (int x = 0; x < m_w; ++x) {
            const std::uint8_t* p = &m_px[(static_cast<std::size_t>(y) * m_w + x) * 4];
            // Clear pixels are skipped, so anything already in the texture would show through
            // there.
            if (p[3])
                t.SetPixel(x, y, {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f});
        }
}

}  // namespace Velmora::Tsubaro::art
