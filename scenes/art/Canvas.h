#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace Velmora::Tsubaro::art {

using engine::Color;
using engine::Vec2;

// A colour from 0xRRGGBB, with an alpha.
Color Hex(std::uint32_t rgb, float a = 1);
Color Mix(Color a, Color b, float t);
Color Alpha(Color c, float a);
// Deterministic noise in 0..1 for an integer lattice point.
float Hash(int x, int y, int seed);

// A float RGBA picture that shapes are painted into, anti-aliased through signed distances.
// Shapes are given in a drawing frame: an origin in pixels, a scale, y growing upwards, and an
// optional mirror, so one drawing serves both facings and several sizes.
class Canvas {
public:
    Canvas(int width, int height);

    // The view: the area that drawing is limited to and that its coordinates count from
    // (the whole canvas at first; an atlas cell while an atlas draws).
    void SetView(int x, int y, int width, int height);
    int width() const { return m_vw; }
    int height() const { return m_vh; }
    // Pixels in view coordinates.
    Color At(int x, int y) const;
    void Set(int x, int y, Color c);

    // Drawing frame: point (0, 0) lands on view pixel (ox, oy); y up; mirrored flips x.
    void SetFrame(float ox, float oy, float scale = 1, bool mirrored = false);
    Vec2 ToPixel(Vec2 p) const { return {m_ox + m_sx * p.x, m_oy - m_s * p.y}; }
    float ToPixel(float len) const { return len * m_s; }

    // Every shape takes a fill and an outline ring of `outline` pixels drawn under it.
    void Circle(Vec2 c, float r, Color fill, float outline = 0, Color line = {});
    void Capsule(Vec2 a, Vec2 b, float r, Color fill, float outline = 0, Color line = {});
    void Ellipse(Vec2 c, float rx, float ry, float angleDeg, Color fill, float outline = 0,
                 Color line = {});
    void Polygon(const std::vector<Vec2>& pts, Color fill, float outline = 0, Color line = {});
    void Box(Vec2 c, Vec2 half, float angleDeg, float round, Color fill, float outline = 0,
             Color line = {});
    // A crescent: the disc (c1, r1) less the disc (c2, r2).
    void Crescent(Vec2 c1, float r1, Vec2 c2, float r2, Color fill, float outline = 0,
                  Color line = {});
    // Fills every pixel through a function of its pixel coordinates (gradients, noise).
    template <class Fn>
    void FillPixels(Fn fn) {
        for (int y = 0; y < m_vh; ++y)
            for (int x = 0; x < m_vw; ++x) Set(x, y, fn(x, y));
    }

    void Blend(int x, int y, Color c);                   // straight-alpha "over", view coordinates
    std::shared_ptr<engine::Texture> ToTexture() const;  // the whole canvas
    void PaintInto(engine::Texture& texture) const;      // onto a blank one of its size

private:
    // Paints a signed-distance shape (pixels, negative inside) within a pixel box.
    template <class Sdf>
    void Paint(const Sdf& sdf, float x0, float y0, float x1, float y1, Color fill, float outline,
               Color line);

    std::uint8_t* Px(int x, int y) { return &m_px[(static_cast<std::size_t>(y) * m_w + x) * 4]; }

    int m_w, m_h;
    int m_vx = 0, m_vy = 0, m_vw, m_vh;
    std::vector<std::uint8_t> m_px;  // RGBA8 of the whole canvas
    float m_ox = 0, m_oy = 0, m_s = 1, m_sx = 1;
};

}  // namespace Velmora::Tsubaro::art
