/*
 * Paints the pictures of the splash and the menu: the title, buttons, icons, slider parts and the
 * finger cursor. RegisterMenuSheet hands over a factory that collects paint functions in a local
 * Atlas and ends with Build, which passes them to the sheet. The painters that draw shapes set
 * their own frame and layer from back to front, so the order of calls decides what covers what;
 * Banner computes its pixels directly instead. Cross is a helper that draws in whatever frame its
 * caller has set. Paired pictures, such as on and off icons, share one painter with a flag or
 * colour.
 */
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Trig.h"
#include "scenes/art/Atlas.h"
#include "scenes/art/FighterArt.h"
#include "scenes/art/GameArt.h"

namespace Velmora::Tsubaro::art {

namespace {

constexpr float kUiPpu = 100;
const Color kRed = Hex(0xd8402f), kRedDark = Hex(0x9c2a22), kGold = Hex(0xf2c14e),
            kPaper = Hex(0xf6ead2), kGlove = Hex(0xffffff), kNight = Hex(0x2c2a5a);

// The title emblem: a rising sun behind two crossed blades and the ninja's head.
void Emblem(Canvas& c) {
    c.SetFrame(c.width() / 2.0f, c.height() / 2.0f);
    c.Circle({0, 0}, 232, Alpha(kGold, 0.35f));
    c.Circle({0, 0}, 210, kRed, 8, kInk);
    c.Circle({-40, 60}, 120, Alpha(Hex(0xff7a5c), 0.45f));
    // The sign mirrors one sword into the other: 1 runs from {-170, -170} to {150, 150}, and -1
    // from {170, -170} to {-150, 150}. The grip is drawn over the blade's lower end, and the guard
    // over both.
    for (float s : {-1.0f, 1.0f}) {
        c.Capsule({-170 * s, -170}, {150 * s, 150}, 9, Hex(0xdfe6ee), 5, kInk);
        c.Capsule({-170 * s, -170}, {-120 * s, -120}, 14, Hex(0x3a2a2a), 5, kInk);
        c.Box({-112 * s, -112}, {26, 8}, 45 * s, 4, kGold, 4, kInk);
    }
    // SetFrame takes absolute pixel positions, so this replaces the emblem's frame. The head's
    // origin ends up 46 pixels right of the centre and 6 above it.
    c.SetFrame(c.width() / 2.0f + 46, c.height() / 2.0f - 6, 6);
    DrawNinjaHead(c, 0.3f);
}

// A dry brush stroke for the title's word to sit on.
void Banner(Canvas& c) {
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    c.FillPixels([&](int x, int y) {
        // Position of the pixel's middle as a fraction of the picture, with v counted from the
        // top.
        float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
        // Thicker in the middle, ragged at the ends and along the bristles.
        float half = 0.42f * engine::Sin(3.14159f * std::min(1.0f, u * 1.15f)) + 0.05f;
        // Moves the edge in bands three rows high, for the bristles, and in blocks 40 pixels wide,
        // for unevenness along the stroke.
        float bristle = 0.06f * (Hash(0, y / 3, 21) - 0.5f) + 0.04f * (Hash(x / 40, 1, 22) - 0.5f);
        // Signed distance from the stroke's edge as a fraction of the height, negative inside.
        float d = std::fabs(v - 0.5f) - half - bristle;
        // Beyond the edge nothing is painted. The second test frays the right end, with a separate
        // cut-off for each pair of rows.
        if (d > 0 || u > 0.985f - 0.05f * Hash(0, y / 2, 23)) return Color::clear();
        float streak = Hash(x / 18, y / 2, 24) > 0.9f ? 0.75f : 0.95f;
        // -d * h is the depth inside the edge in pixels; halving it makes the ink fade in over two
        // pixels.
        return Alpha(kInk, streak * std::clamp(-d * h / 2, 0.0f, 1.0f));
    });
}

// The dark box is the button's side and the filled one its raised face. At 560 by 170 half.y is
// 77, so the side spans y from -83 to 71 and the face from -69 to 73, which leaves 14 of the dark
// colour showing below.
void Button(Canvas& c, Color fill, Color dark) {
    c.SetFrame(c.width() / 2.0f, c.height() / 2.0f);
    Vec2 half{c.width() / 2.0f - 8, c.height() / 2.0f - 8};
    c.Box({0, -6}, half, 0, half.y * 0.6f, dark, 6, kInk);
    c.Box({0, 2}, {half.x, half.y - 6}, 0, half.y * 0.6f, fill, 6, kInk);
    c.Capsule({-half.x + half.y, half.y * 0.45f}, {half.x - half.y, half.y * 0.45f}, half.y * 0.14f,
              Alpha(Hex(0xffffff), 0.35f));
}

// Works like Button with circles: at 180 pixels the base reaches down to y = -86 and the face to
// -76, so a rim of 10 shows underneath.
void RoundButton(Canvas& c) {
    c.SetFrame(c.width() / 2.0f, c.height() / 2.0f);
    float r = c.width() / 2.0f - 8;
    c.Circle({0, -4}, r, Hex(0x1d1b3a), 6, kInk);
    c.Circle({0, 2}, r - 4, kNight, 6, kInk);
}

void Cross(Canvas& c, float size) {
    c.Capsule({-size, -size}, {size, size}, 9, kRed, 4, kInk);
    c.Capsule({-size, size}, {size, -size}, 9, kRed, 4, kInk);
}

void Speaker(Canvas& c, bool on) {
    c.SetFrame(c.width() / 2.0f - 14, c.height() / 2.0f);
    c.Box({-22, 0}, {14, 18}, 0, 3, kPaper, 4, kInk);
    c.Polygon({{-10, 18}, {18, 44}, {18, -44}, {-10, -18}}, kPaper, 4, kInk);
    if (on) {
        // Sound bars, growing away from the cone.
        for (int k = 0; k < 3; ++k) {
            // The three bars stand at x = 32, 47 and 62 with half-heights 10, 21 and 32.
            float x = 32 + 15.0f * k, h = 10 + 11.0f * k;
            c.Capsule({x, -h}, {x, h}, 4.5f, kGold, 3, kInk);
        }
    } else {
        // The origin moves from left of the centre to 34 right of it, so the cross takes the place
        // of the sound bars.
        c.SetFrame(c.width() / 2.0f + 34, c.height() / 2.0f);
        Cross(c, 18);
    }
}

void Phone(Canvas& c, bool on) {
    c.SetFrame(c.width() / 2.0f, c.height() / 2.0f);
    c.Box({0, 0}, {24, 42}, 0, 8, kPaper, 4, kInk);
    c.Box({0, 2}, {16, 30}, 0, 3, Hex(0x6fb7d8));
    c.Circle({0, -36}, 3, kInk);
    if (on) {
        // Each side gets a zigzag of three strokes between 38 and 46 from the middle; s mirrors
        // it.
        for (float s : {-1.0f, 1.0f}) {
            c.Capsule({s * 38, -22}, {s * 46, -8}, 3.5f, kGold, 2, kInk);
            c.Capsule({s * 46, -8}, {s * 38, 8}, 3.5f, kGold, 2, kInk);
            c.Capsule({s * 38, 8}, {s * 46, 22}, 3.5f, kGold, 2, kInk);
        }
    } else {
        Cross(c, 30);
    }
}

void Door(Canvas& c) {
    c.SetFrame(c.width() / 2.0f, c.height() / 2.0f);
    c.Box({-6, 0}, {26, 40}, 0, 4, Hex(0x8a5a3c), 4, kInk);
    c.Circle({8, -2}, 4, kGold, 2, kInk);
    c.Polygon({{22, 10}, {44, 10}, {44, 22}, {60, 0}, {44, -22}, {44, -10}, {22, -10}}, kPaper, 4,
              kInk);
}

// A dialog's close mark: an X of paper, apart from the door that quits the game.
void CloseMark(Canvas& c) {
    c.SetFrame(c.width() / 2.0f, c.height() / 2.0f);
    c.Capsule({-30, -30}, {30, 30}, 10, kPaper, 4, kInk);
    c.Capsule({-30, 30}, {30, -30}, 10, kPaper, 4, kInk);
}

// How to play: a question mark of paper, its hook an arc of short strokes, inked first
// all round so that the strokes join without seams.
void QuestionMark(Canvas& c) {
    c.SetFrame(c.width() / 2.0f, c.height() / 2.0f);
    std::vector<Vec2> hook;
    for (int k = 0; k <= 10; ++k) {
        // Eleven points from 150 down to -90 degrees, going clockwise over the top. The last one
        // is {0, 2}, directly above the stem added next.
        const float a = (150 - 24.0f * k) * 3.14159265f / 180;
        hook.push_back({24 * engine::Cos(a), 26 + 24 * engine::Sin(a)});
    }
    hook.push_back({0, -2});
    hook.push_back({0, -14});
    // The whole line is laid down in ink at radius 12 before any paper goes on at radius 8.
    // Finishing stroke by stroke would put ink across the paper already drawn at each joint.
    for (float r : {12.0f, 8.0f})
        for (std::size_t k = 1; k < hook.size(); ++k)
            c.Capsule(hook[k - 1], hook[k], r, r > 8 ? kInk : kPaper);
    c.Circle({0, -40}, 9, kPaper, 4, kInk);
}

void Track(Canvas& c, Color fill) {
    c.SetFrame(0, c.height() / 2.0f);
    // Leaves 4 pixels all round for the outline. At 520 by 44 the radius is 18, and the centre
    // line runs from x = 22 to 498.
    float r = c.height() / 2.0f - 4;
    c.Capsule({r + 4, 0}, {c.width() - r - 4, 0}, r, fill, 4, kInk);
}

// The finger cursor: a white glove pointing up. The tip of the index finger is the cursor's
// point, at the top centre of the finger; pressed, the finger bends and a ring spreads.
void Finger(Canvas& c, bool pressed) {
    // This point must match the pivot given to both finger sprites, {0.42, 1 - 10 / 220}. Frame
    // rows count from the top and pivots from the bottom, so 10 pixels down here is 1 - 10 / 220
    // there.
    const float tipX = c.width() * 0.42f, tipY = 10.0f;
    c.SetFrame(tipX, tipY);
    if (pressed) {
        c.Crescent({0, -10}, 30, {0, -10}, 25, Alpha(kGold, 0.9f), 2, kInk);
    }
    // The fingertip's cap has radius 14 and its middle at y = -14 when free, so it touches the
    // origin exactly. Pressed, the tip sinks to -14 while the pivot stays where it was.
    float bend = pressed ? 14 : 0;
    c.Capsule({0, -14 - bend}, {0, -78}, 14, kGlove, 5, kInk);
    c.Box({20, -112}, {38, 34}, -6, 18, kGlove, 5, kInk);
    for (int k = 0; k < 3; ++k) {
        float x = 22 + 15 * k;
        c.Capsule({x, -78.0f - 2.0f * k}, {x, -100}, 10, kGlove, 5, kInk);
    }
    c.Capsule({-14, -112}, {-34, -84}, 11, kGlove, 5, kInk);
    c.Box({22, -150}, {30, 9}, -6, 4, kRed, 4, kInk);
}

}  // namespace

void RegisterMenuSheet() {
    engine::SpriteSheets::Register(kSheetMenu, [](engine::SpriteSheet& s) {
        Atlas a;
        a.Add("title_emblem", 480, 480, kUiPpu, {0.5f, 0.5f}, Emblem);
        a.Add("title_banner", 880, 200, kUiPpu, {0.5f, 0.5f}, Banner);
        a.Add("button_red", 560, 170, kUiPpu, {0.5f, 0.5f},
              [](Canvas& c) { Button(c, kRed, kRedDark); });
        a.Add("button_dark", 560, 170, kUiPpu, {0.5f, 0.5f},
              [](Canvas& c) { Button(c, Hex(0x4a4470), Hex(0x2a2748)); });
        a.Add("button_round", 180, 180, kUiPpu, {0.5f, 0.5f}, RoundButton);
        a.Add("icon_audio_on", 160, 160, kUiPpu, {0.5f, 0.5f}, [](Canvas& c) { Speaker(c, true); });
        a.Add("icon_audio_off", 160, 160, kUiPpu, {0.5f, 0.5f},
              [](Canvas& c) { Speaker(c, false); });
        a.Add("icon_vibe_on", 160, 160, kUiPpu, {0.5f, 0.5f}, [](Canvas& c) { Phone(c, true); });
        a.Add("icon_vibe_off", 160, 160, kUiPpu, {0.5f, 0.5f}, [](Canvas& c) { Phone(c, false); });
        a.Add("icon_exit", 160, 160, kUiPpu, {0.5f, 0.5f}, Door);
        a.Add("icon_close", 160, 160, kUiPpu, {0.5f, 0.5f}, CloseMark);
        a.Add("icon_how_to_play", 160, 160, kUiPpu, {0.5f, 0.5f}, QuestionMark);
        a.Add("slider_track", 520, 44, kUiPpu, {0, 0.5f},
              [](Canvas& c) { Track(c, Hex(0x1d1b3a)); });
        // Same size, pivot and shape as the track, so the fill lies exactly over it when both are
        // placed at one point.
        a.Add("slider_fill", 520, 44, kUiPpu, {0, 0.5f}, [](Canvas& c) { Track(c, kGold); });
        a.Add("slider_knob", 84, 84, kUiPpu, {0.5f, 0.5f}, [](Canvas& c) {
            c.SetFrame(c.width() / 2.0f, c.height() / 2.0f);
            c.Circle({0, 0}, 34, kPaper, 5, kInk);
            c.Circle({0, 0}, 12, kRed, 3, kInk);
        });
        // A soft round dot of the finger's trail, tinted by code.
        a.Add("trail_dot", 48, 48, kUiPpu, {0.5f, 0.5f}, [](Canvas& c) {
            c.SetFrame(c.width() / 2.0f, c.height() / 2.0f);
            c.Circle({0, 0}, 22, Alpha(Hex(0xffffff), 0.35f));
            c.Circle({0, 0}, 14, Hex(0xffffff));
        });
        a.Add("finger_free", 160, 220, kUiPpu, {0.42f, 1 - 10 / 220.0f},
              [](Canvas& c) { Finger(c, false); });
        a.Add("finger_pressed", 160, 220, kUiPpu, {0.42f, 1 - 10 / 220.0f},
              [](Canvas& c) { Finger(c, true); });
        // Build comes last, since it sees only what has been added before it.
        a.Build(s);
    });
}

}  // namespace Velmora::Tsubaro::art
