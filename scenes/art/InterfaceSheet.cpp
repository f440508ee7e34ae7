/*
 * Paints the duel's on-screen symbols, such as hearts, goals, arrows, bars and fighter heads, and
 * gathers them into one sprite sheet. RegisterInterfaceSheet only hands over a factory; when that
 * runs, it fills a local Atlas with names, sizes, pivots and paint functions, and Build passes the
 * result to the sheet. Shapes are drawn back to front after SetFrame has put the origin in place,
 * with y pointing up, whereas direct pixel work counts rows from the top. Heart sets no frame
 * itself, so its callers have to.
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
// Pixels per scene unit: a 96-pixel heart is 0.96 units wide.
constexpr float kUiPpu = 100;
const Color kHeart = Hex(0xe8334a), kHeartLight = Hex(0xff8a98), kGold = Hex(0xf2c14e);

// Samples the heart curve at 41 points, with fromT and toT as fractions of one turn. The curve
// starts in the notch at the top, runs down the right side to the tip at 0.5 and climbs back on
// the left, so 0 to 0.5 is the right half and 0.5 to 1 the left.
std::vector<Vec2> HeartShape(Vec2 c, float size, float fromT = 0, float toT = 1) {
    std::vector<Vec2> v;
    for (int i = 0; i <= 40; ++i) {
        float t = 2 * kPi * (fromT + (toT - fromT) * i / 40.0f);
        // The exponent is a whole number, so pow keeps the sign of a negative sine and the left
        // half gets its negative x.
        float x = 16 * std::pow(engine::Sin(t), 3.0f);
        float y = 13 * engine::Cos(t) - 5 * engine::Cos(2 * t) - 2 * engine::Cos(3 * t) -
                  engine::Cos(4 * t);
        // The tip lies 17 curve units below the centre, so size is the distance from c to the tip:
        // size 36 around {0, 2} puts it at y = -34.
        v.push_back(c + Vec2{x, y} * (size / 17));
    }
    return v;
}

void Heart(Canvas& c, float size, Color fill, float alpha = 1) {
    c.Polygon(HeartShape({0, 2}, size), Alpha(fill, alpha), 4, Alpha(kInk, alpha));
    c.Ellipse({-size * 0.42f, size * 0.38f}, size * 0.16f, size * 0.1f, 40,
              Alpha(kHeartLight, alpha));
}

// Lost: the heart cracks, splits in two halves that drop apart and fade.
void HeartLose(Canvas& c, int frame) {
    c.SetFrame(c.width() / 2.0f, c.height() / 2.0f);
    if (frame == 0) {
        Heart(c, 36, kHeart);
        // The crack starts at y = 20, above the notch at about 12.6, so that it breaks through the
        // heart's upper edge.
        c.Polygon({{0, 20}, {-6, 8}, {5, -2}, {-3, -12}, {0, -26}, {3, -12}, {-1, -2}, {10, 8}},
                  kInk);
        return;
    }
    // Frames 1 to 3 move each half 5, 10 and 15 sideways and fade it to 1, 0.7 and 0.4. The right
    // half falls 1.2 times as far as the left, so the two don't drop in step.
    float apart = 5.0f * frame, drop = 3.0f * frame, alpha = 1 - 0.3f * (frame - 1);
    std::vector<Vec2> left = HeartShape({0, 2}, 36, 0.5f, 1.0f);
    std::vector<Vec2> right = HeartShape({0, 2}, 36, 0.0f, 0.5f);
    for (Vec2& p : left) p = Vec2{p.x - apart, p.y - drop};
    for (Vec2& p : right) p = Vec2{p.x + apart, p.y - drop * 1.2f};
    c.Polygon(left, Alpha(kHeart, alpha), 4, Alpha(kInk, alpha));
    c.Polygon(right, Alpha(kHeart, alpha), 4, Alpha(kInk, alpha));
}

// A Crescent whose two circles share a centre is an even ring, here 12 wide. The ring picture
// reaches radius 74 against the goal's 70.
void Goal(Canvas& c, bool ring) {
    c.SetFrame(c.width() / 2.0f, c.height() / 2.0f);
    if (ring) {
        c.Crescent({0, 0}, 74, {0, 0}, 62, Hex(0xffffff), 4, kInk);
        return;
    }
    c.Circle({0, 0}, 70, Alpha(Hex(0xffffff), 0.25f), 5, kInk);
    c.Crescent({0, 0}, 70, {0, 0}, 58, Hex(0xffffff));
    c.Circle({0, 0}, 24, Hex(0xffd23f), 4, kInk);
}

// A bold arrow pointing along `deg` (0 = right, counter-clockwise).
void Arrow(Canvas& c, float deg) {
    c.SetFrame(c.width() / 2.0f, c.height() / 2.0f);
    // Plain rotation about the origin: at 90 degrees the tip {100, 0} lands on {0, 100}, which is
    // up.
    auto R = [deg](Vec2 p) {
        float cs = engine::Cos(deg * engine::kDeg2Rad), sn = engine::Sin(deg * engine::kDeg2Rad);
        return Vec2{p.x * cs - p.y * sn, p.x * sn + p.y * cs};
    };
    // No corner is farther than 100 from the origin, and the 224-pixel picture has 112 on each
    // side, so the arrow fits at any angle.
    std::vector<Vec2> shape = {{-96, -22}, {20, -22}, {20, -60}, {100, 0},
                               {20, 60},   {20, 22},  {-96, 22}};
    for (Vec2& p : shape) p = R(p);
    c.Polygon(shape, Hex(0xffffff), 6, kInk);
    std::vector<Vec2> inner = {{-84, -8}, {30, -8}, {30, -34}, {78, 0},
                               {30, 34},  {30, 8},  {-84, 8}};
    for (Vec2& p : inner) p = R(p);
    c.Polygon(inner, Hex(0xffd23f));
}

void Bar(Canvas& c, Color fill, float outline) {
    c.SetFrame(0, c.height() / 2.0f);
    // Half the bar's thickness once the outline and one spare pixel are taken off. For the 256 by
    // 32 time bar with outline 3 it is 12, and the body runs from x = 4 to 252. The same value
    // serves as the corner radius, which makes the ends fully round.
    float h = c.height() / 2.0f - outline - 1;
    c.Box({c.width() / 2.0f, 0}, {c.width() / 2.0f - outline - 1, h}, 0, h, fill, outline, kInk);
    c.Capsule({h + 4, h * 0.35f}, {c.width() - h - 4.0f, h * 0.35f}, h * 0.25f,
              Alpha(Hex(0xffffff), 0.45f));
}

void Shuriken(Canvas& c) {
    c.SetFrame(c.width() / 2.0f, c.height() / 2.0f);
    std::vector<Vec2> star;
    // Even corners reach out to 44 and odd ones fall back to 12, giving four blades at 10, 100,
    // 190 and 280 degrees.
    for (int i = 0; i < 8; ++i) {
        float r = i % 2 ? 12.0f : 44.0f, a = (45.0f * i + 10) * engine::kDeg2Rad;
        star.push_back({r * engine::Cos(a), r * engine::Sin(a)});
    }
    c.Polygon(star, Hex(0xc9d2dd), 4, kInk);
    c.Circle({0, 0}, 9, Hex(0x59626e), 2, kInk);
    c.Circle({0, 0}, 4, Color::clear());
    // Punch the hole through. Squares, not hypot: the C libraries round hypot differently.
    for (int y = 0; y < c.height(); ++y) {
        for (int x = 0; x < c.width(); ++x) {
            // Measured from the pixel's middle, hence the half; 16 is the square of the hole's
            // radius of 4 pixels.
            const float dx = x + 0.5f - c.width() / 2.0f, dy = y + 0.5f - c.height() / 2.0f;
            if (dx * dx + dy * dy < 16) c.Set(x, y, Color::clear());
        }
    }
}

void Badge(Canvas& c) {
    c.SetFrame(c.width() / 2.0f, c.height() / 2.0f);
    std::vector<Vec2> rosette;
    // Corners alternate between radius 60 and 52 every 15 degrees, which makes twelve points.
    for (int i = 0; i < 24; ++i) {
        float r = i % 2 ? 52.0f : 60.0f, a = 15.0f * i * engine::kDeg2Rad;
        rosette.push_back({r * engine::Cos(a), r * engine::Sin(a)});
    }
    c.Polygon(rosette, kGold, 4, kInk);
    c.Circle({0, 0}, 42, Hex(0xfff0c2), 3, kInk);
    c.Polygon(HeartShape({0, 2}, 24), kHeart, 3, kInk);
}

}  // namespace

void RegisterInterfaceSheet() {
    engine::SpriteSheets::Register(kSheetInterface, [](engine::SpriteSheet& s) {
        Atlas a;
        // Wraps a painter that sets no frame of its own. fn is captured by copy, so the wrapper
        // doesn't depend on the argument that made it.
        auto centred = [](auto fn) {
            return [fn](Canvas& c) {
                c.SetFrame(c.width() / 2.0f, c.height() / 2.0f);
                fn(c);
            };
        };
        a.Add("heart_full", 96, 96, kUiPpu, {0.5f, 0.5f},
              centred([](Canvas& c) { Heart(c, 36, kHeart); }));
        // The frame number is captured by value, so each painter keeps its own f whenever it is
        // called.
        for (int f = 0; f < 4; ++f)
            a.Add("heart_lose_" + std::to_string(f), 96, 96, kUiPpu, {0.5f, 0.5f},
                  [f](Canvas& c) { HeartLose(c, f); });
        a.Add("heart_appear_0", 96, 96, kUiPpu, {0.5f, 0.5f},
              centred([](Canvas& c) { Heart(c, 36, Hex(0xffffff)); }));
        a.Add("heart_appear_1", 96, 96, kUiPpu, {0.5f, 0.5f},
              centred([](Canvas& c) { Heart(c, 36, kHeartLight); }));
        a.Add("goal", 160, 160, kUiPpu, {0.5f, 0.5f}, [](Canvas& c) { Goal(c, false); });
        a.Add("goal_ring", 160, 160, kUiPpu, {0.5f, 0.5f}, [](Canvas& c) { Goal(c, true); });
        struct Dir {
            const char* name;
            float deg;
        };
        for (Dir d :
             {Dir{"up", 90}, Dir{"down", 270}, Dir{"left", 180}, Dir{"right", 0},
              Dir{"upleft", 135}, Dir{"upright", 45}, Dir{"downleft", 225}, Dir{"downright", 315}})
            a.Add(std::string("arrow_") + d.name, 224, 224, kUiPpu, {0.5f, 0.5f},
                  [d](Canvas& c) { Arrow(c, d.deg); });
        // Bars grow from their left end; the time bar and marks are tinted by code.
        a.Add("bar_time", 256, 32, kUiPpu, {0, 0.5f}, [](Canvas& c) { Bar(c, Hex(0xffffff), 3); });
        a.Add("bar_register", 256, 24, kUiPpu, {0, 0.5f},
              [](Canvas& c) { Bar(c, Hex(0xffffff), 0); });
        a.Add("bar_register_fail", 40, 40, kUiPpu, {0.5f, 0.5f}, centred([](Canvas& c) {
                  c.Capsule({-12, -12}, {12, 12}, 5, Hex(0xe8334a), 3, kInk);
                  c.Capsule({-12, 12}, {12, -12}, 5, Hex(0xe8334a), 3, kInk);
              }));
        a.Add("bar_crazytap", 296, 48, kUiPpu, {0.5f, 0.5f},
              [](Canvas& c) { Bar(c, Hex(0x3a3350), 4); });
        // 0.01 units wide: the crazy-tap action scales it by 248 for a full 2.48-unit bar.
        a.Add("bar_progress", 2, 40, 200, {0, 0.5f}, [](Canvas& c) {
            // Rows 0 to 2 and 37 to 39 are ink, with the gradient between them. Colour depends on
            // the row alone, so stretching the picture sideways doesn't distort it.
            c.FillPixels([&](int, int y) {
                float t = y / static_cast<float>(c.height() - 1);
                return y < 3 || y > c.height() - 4 ? kInk : Mix(Hex(0x9ff0ff), Hex(0x2f9fd8), t);
            });
        });
        a.Add("shuriken", 96, 96, kUiPpu, {0.5f, 0.5f}, Shuriken);
        a.Add("head_ninja", 128, 128, kUiPpu, {0.5f, 0.5f}, [](Canvas& c) {
            c.SetFrame(c.width() / 2.0f + 8, c.height() / 2.0f, 3);
            DrawNinjaHead(c, 0.2f);
        });
        a.Add("head_samurai", 128, 128, kUiPpu, {0.5f, 0.5f}, [](Canvas& c) {
            c.SetFrame(c.width() / 2.0f + 6, 86, 2.0f, true);
            DrawSamuraiHead(c, SamuraiColors(0));
        });
        a.Add("score_badge", 128, 128, kUiPpu, {0.5f, 0.5f}, Badge);
        // The atlas meets the sheet only here, so every Add has to come before this call.
        a.Build(s);
    });
}

}  // namespace Velmora::Tsubaro::art
