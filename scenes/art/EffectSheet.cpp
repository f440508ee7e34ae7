#include <cmath>
#include <string>

#include "engine/core/Trig.h"
#include "scenes/art/Atlas.h"
#include "scenes/art/FighterArt.h"
#include "scenes/art/GameArt.h"

namespace Velmora::Tsubaro::art {

namespace {

constexpr float kEffectPpu = 72;

Vec2 Polar(float r, float deg) {
    return {r * engine::Cos(deg * engine::kDeg2Rad), r * engine::Sin(deg * engine::kDeg2Rad)};
}

std::vector<Vec2> Star(Vec2 c, int points, float outer, float inner, float turnDeg) {
    std::vector<Vec2> v;
    for (int i = 0; i < points * 2; ++i)
        v.push_back(c + Polar(i % 2 ? inner : outer, turnDeg + 180.0f * i / points));
    return v;
}

// A blade's trail: a crescent opening towards `facingDeg`, fading over the clip.
void Slash(Canvas& c, float facingDeg, int frame) {
    c.SetFrame(c.width() / 2.0f, c.height() / 2.0f, 1, true);  // strikes towards the left
    // A thin arc of a disc less a larger disc set back from it: thickest in the middle,
    // tapering to points, spanning about a third of a turn.
    const float grow[4] = {0.7f, 1.0f, 1.05f, 1.08f};
    const float thick[4] = {10, 16, 10, 5};
    const float alpha[4] = {0.9f, 1.0f, 0.75f, 0.4f};
    float r = 80 * grow[frame], rBig = r + 26;
    Vec2 back = Polar(rBig - r + thick[frame], facingDeg + 180);
    c.Crescent({0, 0}, r + 5, back, rBig, Alpha(Hex(0x7fd8ff), 0.5f * alpha[frame]));
    c.Crescent({0, 0}, r, back, rBig, Alpha(Hex(0xffffff), alpha[frame]), 2.5f,
               Alpha(Hex(0x2b6cb0), alpha[frame]));
}

void HitFlash(Canvas& c, int kind) {
    c.SetFrame(c.width() / 2.0f, c.height() / 2.0f);
    const Color ink = kInk;
    switch (kind) {
        case 0:  // straight punch: a yellow burst
            c.Polygon(Star({0, 0}, 8, 58, 26, 0), Hex(0xffd23f), 3, ink);
            c.Polygon(Star({0, 0}, 8, 32, 16, 22), Hex(0xffffff));
            break;
        case 1:  // uppercut: an orange burst leaning upwards
            c.Polygon(Star({0, 4}, 10, 60, 30, 90), Hex(0xff8a2a), 3, ink);
            c.Polygon(Star({0, 4}, 10, 34, 18, 108), Hex(0xfff3c4));
            break;
        case 2:  // high kick: a ring with sharp spikes
            c.Polygon(Star({0, 0}, 6, 60, 22, 30), Hex(0xffffff), 3, ink);
            c.Crescent({0, 0}, 40, {0, 0}, 30, Hex(0x6fd3ff), 2, ink);
            break;
        case 3:  // low kick: a flat red burst
            c.Polygon(Star({0, 0}, 7, 58, 24, 10), Hex(0xff4f4f), 3, ink);
            c.Polygon(Star({0, 0}, 7, 30, 14, 35), Hex(0xffe08a));
            break;
        case 4:  // sweep: dust kicked along the ground
            for (int i = 0; i < 5; ++i)
                c.Circle({-40.0f + 20 * i, -22.0f + 6 * engine::Sin(i * 1.7f)}, 16.0f + 4 * (i % 2),
                         Hex(0xe2d2b0), 3, ink);
            c.Polygon(Star({0, 4}, 6, 40, 16, 0), Hex(0xfff6d8), 2.5f, ink);
            break;
        default:  // flurry: a cluster of small stars
            c.Polygon(Star({-16, 12}, 5, 34, 14, 10), Hex(0xffd23f), 2.5f, ink);
            c.Polygon(Star({18, 18}, 5, 26, 11, 40), Hex(0xffffff), 2.5f, ink);
            c.Polygon(Star({6, -20}, 5, 30, 12, 70), Hex(0xff9b3d), 2.5f, ink);
            break;
    }
}

void Lightning(Canvas& c, int frame) {
    c.SetFrame(c.width() / 2.0f, 0);
    // The bolt is the same path in every frame; later frames thin and fade.
    std::vector<Vec2> path;
    float x = 0;
    for (int i = 0; i <= 12; ++i) {
        path.push_back({x, -40.0f * i - 4});
        x = std::clamp(x + (Hash(i, 0, 71) - 0.5f) * 40, -32.0f, 32.0f);
    }
    const float glow[3] = {16, 11, 6}, core[3] = {5, 3.5f, 2}, alpha[3] = {1, 0.85f, 0.5f};
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
        c.Capsule(path[i], path[i + 1], glow[frame], Alpha(Hex(0x8fd8ff), 0.45f * alpha[frame]));
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
        c.Capsule(path[i], path[i + 1], core[frame], Alpha(Hex(0xffffff), alpha[frame]));
    // A fork off the fourth kink.
    Vec2 fork = path[4];
    for (int i = 0; i < 4; ++i) {
        Vec2 next = fork + Vec2{14.0f + 6 * Hash(i, 1, 71), -30};
        c.Capsule(fork, next, core[frame] * 0.6f, Alpha(Hex(0xffffff), alpha[frame] * 0.9f));
        fork = next;
    }
}

}  // namespace

void RegisterEffectSheet() {
    engine::SpriteSheets::Register(kSheetEffects, [](engine::SpriteSheet& s) {
        Atlas a;
        for (int f = 0; f < 4; ++f) {
            // Slash 1 comes down across the body, slash 2 cuts level.
            a.Add("slash1_" + std::to_string(f), 192, 192, kEffectPpu, {0.5f, 0.5f},
                  [f](Canvas& c) { Slash(c, -45, f); });
            a.Add("slash2_" + std::to_string(f), 192, 192, kEffectPpu, {0.5f, 0.5f},
                  [f](Canvas& c) { Slash(c, 0, f); });
        }
        const char* hits[6] = {"fist1", "fist2", "kickhigh", "kicklow", "sweep", "flurry"};
        for (int k = 0; k < 6; ++k)
            a.Add(std::string("hit_") + hits[k], 144, 144, kEffectPpu, {0.5f, 0.5f},
                  [k](Canvas& c) { HitFlash(c, k); });
        for (int f = 0; f < 3; ++f)
            a.Add("lightning_" + std::to_string(f), 112, 512, 64, {0.5f, 0.0f},
                  [f](Canvas& c) { Lightning(c, f); });
        a.Build(s);
    });
}

}  // namespace Velmora::Tsubaro::art
