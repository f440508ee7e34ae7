/*
 * Paints the duel's backdrop: sky, sun, hills, trees, ground, the cherry tree and its falling
 * petals. RegisterScenerySheet hands over a factory that adds each painter to a local Atlas and
 * then builds the sheet from it. The hills, trees and ground are looping layers, so whatever
 * shapes them must repeat every kPeriod pixels. Wave does this with whole cycles, Trees by drawing
 * the same set twice and Ground by wrapping x.
 */
#include <cmath>
#include <string>

#include "engine/core/Trig.h"
#include "scenes/art/Atlas.h"
#include "scenes/art/FighterArt.h"
#include "scenes/art/GameArt.h"

namespace Velmora::Tsubaro::art {

namespace {

constexpr float kPi = 3.14159265f;
// Loop layers are two identical halves: the scene moves one by half its width, then jumps back.
constexpr int kLayerW = 480, kPeriod = kLayerW / 2;
constexpr float kLayerPpu = 40;  // a layer is 12 units wide, its period 6

// Sums three sine waves. Because cycles holds whole numbers, every wave closes after kPeriod
// pixels and Wave(x + 240) matches Wave(x); a fraction would leave a step where the halves meet.
// The result stays within the sum of the amplitudes.
float Wave(float x, const float (&amp)[3], const int (&cycles)[3], float phase) {
    float y = 0;
    for (int i = 0; i < 3; ++i)
        y += amp[i] * engine::Sin(2 * kPi * cycles[i] * x / kPeriod + phase * (i + 1));
    return y;
}

void Sky(Canvas& c) {
    const Color top = Hex(0x2c2a5a), mid = Hex(0xc8557a), low = Hex(0xffb36b);
    c.FillPixels([&](int, int y) {
        // 0 in the top row and 1 in the bottom one. Both blends give mid at 0.6, so no band shows
        // there.
        float t = y / static_cast<float>(c.height() - 1);
        return t < 0.6f ? Mix(top, mid, t / 0.6f) : Mix(mid, low, (t - 0.6f) / 0.4f);
    });
}

// Its own picture, so the scenes set it behind the far hills.
void Sun(Canvas& c) {
    c.SetFrame(c.width() / 2.0f, c.height() / 2.0f);
    c.Circle({0, 0}, 22, Alpha(Hex(0xfff1d0), 0.35f));
    c.Circle({0, 0}, 16, Hex(0xfff1d0));
}

// A ridge line filled down to the bottom of the picture, periodic over kPeriod.
void Ridge(Canvas& c, float base, const float (&amp)[3], const int (&cycles)[3], float phase,
           Color fill, Color edge) {
    c.FillPixels([&](int x, int y) {
        float top = c.height() - base - Wave(static_cast<float>(x), amp, cycles, phase);
        // Depth of the pixel's middle below the ridge line. The first 3 pixels take the edge
        // colour, and the first half pixel is partly transparent to soften the outline.
        float d = y + 0.5f - top;
        if (d < 0) return Color::clear();
        Color col = d < 3 ? edge : fill;
        return Alpha(col, std::clamp(d + 0.5f, 0.0f, 1.0f));
    });
}

void Trees(Canvas& c) {
    c.SetFrame(0, static_cast<float>(c.height()));
    const Color trunk = Hex(0x2a1e2e), leaf = Hex(0x35284a);
    for (int half = 0; half < 2; ++half)
        for (int i = 0; i < 5; ++i) {
            // Hash gets the tree's number and not the half, so both halves hold the same trees.
            float x = half * kPeriod + 24 + i * 48 + 14 * Hash(i, 0, 9);
            float h = 70 + 60 * Hash(i, 1, 9);
            c.Capsule({x, 0}, {x, h}, 3.5f, trunk);
            for (int k = 0; k < 3; ++k) {
                // Three tiers start at 0.45, 0.65 and 0.85 of the trunk's height and narrow from
                // 26 to 14. With h = 100 the top one peaks at 115, so it hides the trunk's end.
                float y = h * (0.45f + 0.2f * k);
                float w = 26 - 6 * k;
                c.Polygon({{x - w, y}, {x + w, y}, {x, y + 30}}, leaf);
            }
        }
}

void Ground(Canvas& c) {
    const Color soil = Hex(0x6b4a3a), soilDark = Hex(0x553a2f), grass = Hex(0x4f8a3c);
    c.FillPixels([&](int x, int y) {
        int px = x % kPeriod;
        // Four whole waves of 60 pixels fit into a half, and the edge moves between rows 8 and 12.
        // Only the 3 rows just above it get the dark rim; higher rows stay clear.
        float edge = 10 + 2 * engine::Sin(2 * kPi * 4 * px / kPeriod);
        if (y < edge) return y < edge - 3 ? Color::clear() : Hex(0x2f5a2a);
        if (y < edge + 8) return grass;
        // Stones are blocks of 6 by 6 pixels. 240 divides evenly by 6, so none is cut at the seam.
        bool stone = Hash(px / 6, y / 6, 3) > 0.93f;
        return stone ? soilDark : soil;
    });
}

// The origin is 8 pixels above the bottom, matching the sprites' pivot of 8 / 288, so the trunk
// stands on the pivot. Sway grows with height: a sway of 10 leaves the foot in place and moves the
// trunk's top by 3, the branch ends by 7 and the clumps by 8 to 14.
void CherryTree(Canvas& c, float sway, int petals) {
    c.SetFrame(c.width() / 2.0f, c.height() - 8.0f);
    const Color bark = Hex(0x4a2f2a), blossom = Hex(0xf6a6c1), deep = Hex(0xe07a9f);
    c.Polygon({{-14, 0}, {14, 0}, {8 + sway * 0.3f, 120}, {-6 + sway * 0.3f, 120}}, bark, 3, kInk);
    c.Capsule({2 + sway * 0.3f, 110}, {-48 + sway * 0.7f, 170}, 6, bark, 3, kInk);
    c.Capsule({2 + sway * 0.3f, 110}, {52 + sway * 0.7f, 160}, 6, bark, 3, kInk);
    const Vec2 clumps[7] = {{-70, 180}, {-30, 215}, {20, 225}, {68, 190},
                            {-48, 150}, {44, 150},  {0, 180}};
    const float size[7] = {38, 42, 44, 38, 32, 34, 46};
    for (int i = 0; i < 7; ++i)
        c.Circle(clumps[i] + Vec2{sway * (0.8f + 0.1f * i), 0}, size[i], blossom, 3, kInk);
    for (int i = 0; i < 12; ++i)
        c.Circle(
            clumps[i % 7] + Vec2{sway + 30 * (Hash(i, 2, 5) - 0.5f), 30 * (Hash(i, 3, 5) - 0.5f)},
            5, deep);
    // Places depend on the petal's number, so a higher count adds petals and keeps the earlier
    // ones, shifted only by sway.
    for (int i = 0; i < petals; ++i)
        c.Ellipse({-80 + 160 * Hash(i, 4, 5) + sway * 2, 40 + 100 * Hash(i, 5, 5)}, 5, 3,
                  90 * Hash(i, 6, 5), blossom, 1.5f, kInk);
}

// frame indexes squash, so it must be 0 to 3.
void Petal(Canvas& c, int frame) {
    c.SetFrame(c.width() / 2.0f, c.height() / 2.0f);
    // Turning in the air: the petal narrows and widens as it spins.
    const float squash[4] = {1, 0.6f, 0.25f, 0.6f};
    c.Ellipse({0, 0}, 9, 5.5f * squash[frame] + 0.8f, 25.0f + 40 * frame, Hex(0xf7a8c4), 1.5f,
              Hex(0xb04d77));
}

}  // namespace

void RegisterScenerySheet() {
    engine::SpriteSheets::Register(kSheetScenery, [](engine::SpriteSheet& s) {
        Atlas a;
        a.Add("bg_sky", 90, 160, 16, {0.5f, 0.5f}, Sky);
        a.Add("bg_sun", 48, 48, 16, {0.5f, 0.5f}, Sun);
        a.Add("bg_hills_far", kLayerW, 120, kLayerPpu, {0.5f, 0}, [](Canvas& c) {
            Ridge(c, 62, {22, 9, 4}, {1, 3, 7}, 0.4f, Hex(0x8a5a8c), Hex(0xa77aa8));
        });
        a.Add("bg_hills_near", kLayerW, 100, kLayerPpu, {0.5f, 0}, [](Canvas& c) {
            Ridge(c, 44, {14, 7, 3}, {2, 5, 9}, 1.3f, Hex(0x5b3f6e), Hex(0x76568a));
        });
        a.Add("bg_trees", kLayerW, 160, kLayerPpu, {0.5f, 0}, Trees);
        a.Add("bg_ground", kLayerW, 80, kLayerPpu, {0.5f, 1}, Ground);
        a.Add("tree_idle", 256, 288, 64, {0.5f, 8 / 288.0f},
              [](Canvas& c) { CherryTree(c, 0, 0); });
        const float sway[4] = {10, -12, 7, -4};
        // Sway changes sides from frame to frame while the petals increase: 4, 6, 8, 10. The
        // capture copies one number, so the painter doesn't need the local array later.
        for (int f = 0; f < 4; ++f)
            a.Add("tree_shake_" + std::to_string(f), 256, 288, 64, {0.5f, 8 / 288.0f},
                  [sway = sway[f], f](Canvas& c) { CherryTree(c, sway, 4 + 2 * f); });
        for (int f = 0; f < 4; ++f)
            a.Add("petal_" + std::to_string(f), 28, 28, 96, {0.5f, 0.5f},
                  [f](Canvas& c) { Petal(c, f); });
        a.Build(s);
    });
}

}  // namespace Velmora::Tsubaro::art
