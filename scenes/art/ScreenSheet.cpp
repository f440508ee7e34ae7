#include <cmath>
#include <string>

#include "scenes/art/Atlas.h"
#include "scenes/art/GameArt.h"

namespace Velmora::Tsubaro::art {

namespace {

// Full-screen pictures, 9:16, stretched over the canvas by the interface.
constexpr int kW = 180, kH = 320;
constexpr float kPpu = 32;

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
        float n = Hash(x / 2, y / 2, 17 + frame);
        float line = (y + frame * 3) % 6 < 2 ? 0.75f : 1.0f;
        float roll = std::abs(((y + frame * 40) % kH) - kH / 2) < 10 ? 1.2f : 1.0f;
        float g = std::clamp((0.15f + 0.8f * n) * line * roll, 0.0f, 1.0f);
        return Color{g, g, g * 1.04f, 1};
    });
}

}  // namespace

void RegisterScreenSheet() {
    engine::SpriteSheets::Register(kSheetScreens, [](engine::SpriteSheet& s) {
        Atlas a;
        a.Add("vignette_red", kW, kH, kPpu, {0.5f, 0.5f},
              [](Canvas& c) { Vignette(c, Hex(0xd0101e), 0.9f); });
        for (int f = 0; f < 4; ++f)
            a.Add("vignette_dark_" + std::to_string(f), kW, kH, kPpu, {0.5f, 0.5f},
                  [f](Canvas& c) { Vignette(c, Hex(0x0a0612), f / 3.0f); });
        for (int f = 0; f < 4; ++f)
            a.Add("tv_static_" + std::to_string(f), kW, kH, kPpu, {0.5f, 0.5f},
                  [f](Canvas& c) { Static(c, f); });
        a.Build(s);
    });
}

}  // namespace Velmora::Tsubaro::art
