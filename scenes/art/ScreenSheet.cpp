/*
 * Paints full-screen overlays and a small television picture and registers them as one sprite
 * sheet. Vignettes share a falloff that depends on pixel position, while the static varies its
 * noise and bands by frame number. An Atlas collects the painters and builds them into the sheet.
 */
#include <cmath>
#include <string>

#include "scenes/art/Atlas.h"
#include "scenes/art/GameArt.h"

namespace Velmora::Tsubaro::art {

namespace {

// Full-screen pictures, 9:16, stretched over the canvas by the interface.
constexpr int kW = 180, kH = 320;
constexpr float kPpu = 32;

// Gives 0 around the centre, rising smoothly to 1 at the corners. The sides weigh more than top
// and bottom: mid-side reaches about 0.96, mid-top about 0.39.
float Edge(int x, int y) {
    float u = (x + 0.5f) / kW * 2 - 1, v = (y + 0.5f) / kH * 2 - 1;
    float r = std::sqrt(u * u * 0.9f + v * v * 0.55f);
    float t = std::clamp((r - 0.55f) / 0.45f, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

void Vignette(Canvas& c, Color tint, float strength) {
    c.FillPixels([&](int x, int y) { return Alpha(tint, Edge(x, y) * strength); });
}

void Static(Canvas& c, int frame) {
    c.FillPixels([&](int x, int y) {
        // Halving x and y makes grains of 2 by 2 pixels, and the frame in the seed gives each
        // frame new noise.
        float n = Hash(x / 2, y / 2, 17 + frame);
        float line = (y + frame * 3) % 6 < 2 ? 0.75f : 1.0f;
        // A brighter band 19 rows tall, centred on row 160 in frame 0 and 40 rows higher in each
        // later frame.
        float roll = std::abs(((y + frame * 40) % kH) - kH / 2) < 10 ? 1.2f : 1.0f;
        float g = std::clamp((0.15f + 0.8f * n) * line * roll, 0.0f, 1.0f);
        return Color{g, g, g * 1.04f, 1};
    });
}

// The television's idle picture: the moon over a mountain at night, with scan lines.
void TvIdle(Canvas& c) {
    const int w = c.width(), h = c.height();
    c.FillPixels([&](int, int y) {
        float t = static_cast<float>(y) / h;
        Color sky = Mix(Hex(0x1d2a5c), Hex(0x6a4c8c), t);
        return y % 3 == 0 ? Mix(sky, Hex(0x000000), 0.25f) : sky;
    });
    // The sky was filled by rows from the top; the shapes from here on measure upwards from the
    // bottom left corner.
    c.SetFrame(0, static_cast<float>(h));
    c.Circle({w * 0.72f, h * 0.72f}, h * 0.16f, Hex(0xf4ecc2));
    c.Polygon({{0, 0},
               {w * 0.38f, h * 0.62f},
               {w * 0.52f, h * 0.44f},
               {w * 0.7f, h * 0.3f},
               {static_cast<float>(w), h * 0.12f},
               {static_cast<float>(w), 0}},
              Hex(0x151026));
    // The pale cap shares the mountain's peak point, so move both together.
    c.Polygon({{w * 0.3f, h * 0.5f}, {w * 0.38f, h * 0.62f}, {w * 0.45f, h * 0.52f}},
              Hex(0xe8e4f0));
}

}  // namespace

void RegisterScreenSheet() {
    engine::SpriteSheets::Register(kSheetScreens, [](engine::SpriteSheet& s) {
        Atlas a;
        a.Add("vignette_red", kW, kH, kPpu, {0.5f, 0.5f},
              [](Canvas& c) { Vignette(c, Hex(0xd0101e), 0.9f); });
        // Strength runs 0, 1/3, 2/3, 1, so frame 0 is fully transparent.
        for (int f = 0; f < 4; ++f)
            a.Add("vignette_dark_" + std::to_string(f), kW, kH, kPpu, {0.5f, 0.5f},
                  [f](Canvas& c) { Vignette(c, Hex(0x0a0612), f / 3.0f); });
        for (int f = 0; f < 4; ++f)
            a.Add("tv_static_" + std::to_string(f), kW, kH, kPpu, {0.5f, 0.5f},
                  [f](Canvas& c) { Static(c, f); });
        a.Add("tv_idle", 126, 86, kPpu, {0.5f, 0.5f}, TvIdle);
        a.Build(s);
    });
}

}  // namespace Velmora::Tsubaro::art
