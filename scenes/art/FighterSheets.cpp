/*
 * Builds the sprite sheets of both fighters from poses written as a few numbers. The frame
 * builders take a resting pose, Stance for the ninja or Guard for the samurai, move some points
 * and pair the result with a sprite name; DrawFrames then paints one atlas cell per frame.
 * RegisterFighterSheets wraps these steps in factories, so no pose is built until a sheet is asked
 * for. The green and blue samurai sheets are recoloured from the loaded red ones, so a changed
 * pose reaches them too.
 */
#include <string>
#include <vector>

#include "scenes/art/Atlas.h"
#include "scenes/art/FighterArt.h"
#include "scenes/art/GameArt.h"
#include "scenes/art/Recolour.h"

namespace Velmora::Tsubaro::art {

namespace {

// All frames share one cell with the ground 16 pixels above its bottom edge. That leaves a pose
// 128 pixels to each side of the origin and 208 above it.
constexpr int kCellW = 256, kCellH = 224, kGround = 16;
// Pixels per world unit: a 256-pixel cell is about 3.56 units wide. A larger value makes both
// fighters smaller in the world.
constexpr float kFighterPpu = 72;

struct Frame {
    std::string name;
    Pose pose;
};

Pose Stance(float breath) {
    Pose p;
    p.hip = {0, 52 - breath};
    p.lean = 8;
    p.footBack = {-20, 0};
    p.footFront = {18, 0};
    p.handFront = {26, 84 - breath};
    p.handBack = {12, 72 - breath};
    p.wind = breath * 0.25f;
    return p;
}

std::vector<Frame> NinjaFrames() {
    std::vector<Frame> f;
    f.push_back({"ninja_stand_0", Stance(0)});
    f.push_back({"ninja_stand_1", Stance(2)});
    // Walk: contact, passing, contact on the other foot, passing.
    const Vec2 feet[4][2] = {
        {{-18, 0}, {18, 0}}, {{-2, 9}, {2, 0}}, {{18, 0}, {-18, 0}}, {{2, 0}, {-2, 9}}};
    // The odd, passing frames lift the hip from 54 to 58 while one foot is 9 pixels off the
    // ground.
    for (int i = 0; i < 4; ++i) {
        Pose p = Stance(0);
        p.hip = {0, i % 2 ? 58.0f : 54.0f};
        p.lean = 6;
        p.footBack = feet[i][0];
        p.footFront = feet[i][1];
        // Arms swing against the legs: at i 0 the front foot is at 18 and the front hand at 8 - 14
        // = -6; at i 2 they are at -18 and 22. Passing frames bring both hands to 8.
        float swing = (i == 0 ? 1.0f : i == 2 ? -1.0f : 0.0f);
        p.handFront = {8 - 14 * swing, 58};
        p.handBack = {8 + 14 * swing, 58};
        p.wind = i / 4.0f;
        f.push_back({"ninja_walk_" + std::to_string(i), p});
    }
    // The second frame carries the recoil further: hip from -6 to -10, lean from -16 to -22.
    for (int i = 0; i < 2; ++i) {
        Pose p = Stance(0);
        p.hip = {-6.0f - 4 * i, 54};
        p.lean = -16.0f - 6 * i;
        p.tilt = -12;
        p.footFront = {16, 0};
        p.footBack = {-24, 0};
        p.handFront = {-2, 100.0f - 8 * i};
        p.handBack = {-28, 84};
        p.wind = 0.5f + 0.25f * i;
        f.push_back({"ninja_hurt_" + std::to_string(i), p});
    }
    {
        // One pose is edited between pushes and each push stores a copy, so a frame inherits
        // everything the one before it set. Reordering these blocks changes the later frames.
        Pose p = Stance(0);
        p.hip = {0, 36};
        p.lean = -4;
        p.tilt = 18;
        p.footFront = {20, 0};
        p.footBack = {-14, 0};
        p.handFront = {16, 28};
        p.handBack = {-2, 26};
        f.push_back({"ninja_death_0", p});
        p.lean = -20, p.spin = 20, p.tilt = 10;
        f.push_back({"ninja_death_1", p});
        p.spin = 55, p.footFront = {34, 8}, p.handFront = {-20, 40};
        f.push_back({"ninja_death_2", p});
        // Spin has grown 0, 20, 55, 88, so the body ends almost flat on its back. grounded is
        // still true, which brings the tipped figure down to the ground.
        p.spin = 88, p.lean = -10, p.tilt = 0, p.footFront = {40, 20}, p.footBack = {30, 8};
        p.handFront = {-20, 56}, p.handBack = {-30, 40};
        f.push_back({"ninja_death_3", p});
    }
    // Numbers a clip's poses from 0 in list order, so the order of the list is the order of the
    // frames.
    auto attack = [&](const std::string& clip, std::vector<Pose> poses) {
        for (std::size_t i = 0; i < poses.size(); ++i)
            f.push_back({"ninja_" + clip + "_" + std::to_string(i), poses[i]});
    };
    {
        // The strike reads from the distance between frames: the front fist goes from x 6 to 66
        // while the hip moves 6 forward. Only the hit frame sets an effect.
        Pose wind = Stance(0), hit = Stance(0), back = Stance(1);
        wind.lean = 2, wind.handFront = {6, 76}, wind.handBack = {22, 84};
        hit.lean = 18, hit.hip = {6, 50}, hit.footFront = {30, 0}, hit.footBack = {-24, 0};
        hit.handFront = {66, 86}, hit.handBack = {2, 70}, hit.effect = 1, hit.wind = 0.4f;
        attack("fist1", {wind, hit, back});
        // A rising punch: the hip climbs from 46 to 56 and the front hand from 56 to 118.
        Pose low = Stance(0), up = Stance(0);
        low.hip = {0, 46}, low.lean = 14, low.handFront = {20, 56}, low.handBack = {20, 86};
        up.lean = 4, up.hip = {6, 56}, up.footFront = {26, 0}, up.handFront = {44, 118};
        up.handBack = {6, 72}, up.effect = 1, up.wind = 0.6f;
        attack("fist2", {low, up, back});
    }
    {
        // Both kicks open with this same chamber pose and close with Stance(1), so only their
        // middle frame tells them apart.
        Pose chamber = Stance(0), high = Stance(0), low = Stance(0);
        chamber.lean = -6, chamber.footFront = {24, 42}, chamber.footBack = {-6, 0};
        chamber.handFront = {18, 90}, chamber.handBack = {-10, 80};
        high.lean = -26, high.hip = {-4, 60}, high.footFront = {60, 100}, high.footBack = {-8, 0};
        high.handFront = {6, 94}, high.handBack = {-30, 84}, high.effect = 2, high.wind = 0.5f;
        attack("kickhigh", {chamber, high, Stance(1)});
        low.lean = -14, low.hip = {-2, 58}, low.footFront = {64, 20}, low.footBack = {-10, 0};
        low.handFront = {14, 92}, low.handBack = {-22, 80}, low.effect = 2, low.wind = 0.5f;
        attack("kicklow", {chamber, low, Stance(1)});
    }
    {
        Pose crouch = Stance(0), sweep = Stance(0), end = Stance(0);
        crouch.hip = {0, 30}, crouch.lean = 22, crouch.footFront = {26, 0};
        crouch.footBack = {-22, 0}, crouch.handFront = {30, 20}, crouch.handBack = {6, 40};
        sweep.hip = {-6, 26}, sweep.lean = 34, sweep.footFront = {64, 4};
        sweep.footBack = {-18, 0}, sweep.handFront = {18, 2}, sweep.handBack = {-2, 30};
        sweep.effect = 3, sweep.wind = 0.7f;
        // Copies the sweep, so it must come after sweep is complete. The clip ends still crouched,
        // with the leg half drawn in and the dust gone.
        end = sweep, end.footFront = {42, 2}, end.effect = 0, end.wind = 0.9f;
        attack("sweep", {crouch, sweep, end});
    }
    {
        std::vector<Pose> flurry;
        for (int i = 0; i < 4; ++i) {
            Pose p = Stance(0);
            p.lean = 14, p.hip = {4, 50}, p.footFront = {26, 0}, p.footBack = {-24, 0};
            p.wind = i / 4.0f;
            // Even frames throw the front fist to x 66, first high at 94, then low at 72, with the
            // blur. Odd frames pull it back to 18 and push the back hand to 36.
            if (i % 2 == 0) {
                p.handFront = {66, i == 0 ? 94.0f : 72.0f}, p.effect = 1;
                p.handBack = {10, 74};
            } else {
                p.handFront = {18, 80}, p.handBack = {36, i == 1 ? 84.0f : 96.0f};
            }
            flurry.push_back(p);
        }
        attack("flurry", flurry);
    }
    return f;
}

// The samurai's counterpart of Stance. handBack is left at its default because twoHanded puts that
// hand on the katana's grip; a pose that wants to place it must clear twoHanded first.
Pose Guard(float breath) {
    Pose p;
    p.hip = {0, 60 - breath};
    p.lean = 6;
    p.footBack = {-24, 0};
    p.footFront = {22, 0};
    p.handFront = {24, 80 - breath};
    p.blade = 138 - breath;
    p.twoHanded = true;
    return p;
}

// Still poses of the samurai; the moving ones are in SamuraiMoving.
std::vector<Frame> SamuraiSteady() {
    std::vector<Frame> f;
    f.push_back({"samurai_stand_0", Guard(0)});
    f.push_back({"samurai_stand_1", Guard(2)});
    // High block: the hands rise to 120 and the blade lies almost level at 92. The second frame
    // gives way by 3 pixels.
    for (int i = 0; i < 2; ++i) {
        Pose p = Guard(0);
        p.lean = -2, p.handFront = {20.0f + 2 * i, 120.0f - 3 * i}, p.blade = 92;
        f.push_back({"samurai_block1_" + std::to_string(i), p});
    }
    // Low block: the hip drops to 54 and the blade points down and forward at 30.
    for (int i = 0; i < 2; ++i) {
        Pose p = Guard(0);
        p.hip = {0, 54}, p.lean = 10, p.handFront = {34.0f + 2 * i, 86}, p.blade = 30;
        f.push_back({"samurai_block2_" + std::to_string(i), p});
    }
    for (int i = 0; i < 2; ++i) {
        Pose p = Guard(0);
        p.hip = {-6.0f - 3 * i, 60}, p.lean = -14.0f - 5 * i, p.tilt = -10;
        p.handFront = {8, 70}, p.blade = 160;
        f.push_back({"samurai_hurt_" + std::to_string(i), p});
    }
    return f;
}

std::vector<Frame> SamuraiMoving() {
    std::vector<Frame> f;
    const Vec2 feet[4][2] = {
        {{-22, 0}, {20, 0}}, {{-2, 10}, {2, 0}}, {{20, 0}, {-22, 0}}, {{2, 0}, {-2, 10}}};
    for (int i = 0; i < 4; ++i) {
        Pose p = Guard(0);
        p.hip = {0, i % 2 ? 64.0f : 60.0f};
        p.footBack = feet[i][0];
        p.footFront = feet[i][1];
        p.handFront = {20, 74.0f + (i % 2) * 2};
        p.blade = 150;
        f.push_back({"samurai_walk_" + std::to_string(i), p});
    }
    {
        // An overhead cut told by the blade angle: 192, just past upright behind the head, then
        // 120, 68 and back to 137 in Guard(1). The hip sinks from 60 to 52 as the blow lands.
        Pose raise = Guard(0), mid = Guard(0), land = Guard(0), back = Guard(1);
        raise.lean = -4, raise.handFront = {4, 116}, raise.blade = 192;
        mid.lean = 12, mid.hip = {4, 58}, mid.footFront = {30, 0}, mid.handFront = {40, 108};
        mid.blade = 120;
        land.lean = 24, land.hip = {8, 52}, land.footFront = {34, 0}, land.handFront = {46, 70};
        land.blade = 68;
        std::vector<Pose> s = {raise, mid, land, back};
        for (std::size_t i = 0; i < s.size(); ++i)
            f.push_back({"samurai_strike1_" + std::to_string(i), s[i]});
    }
    {
        // A wider cut that starts with the blade behind the body: 255 is 15 degrees short of level
        // backwards. The angle falls through 96 to 40, so the blade comes over the top.
        Pose wind = Guard(0), swing = Guard(0), follow = Guard(0), back = Guard(1);
        wind.lean = -8, wind.handFront = {-6, 92}, wind.blade = 255;
        swing.lean = 14, swing.hip = {6, 58}, swing.footFront = {32, 0};
        swing.handFront = {44, 88}, swing.blade = 96;
        follow.lean = 18, follow.hip = {6, 56}, follow.footFront = {32, 0};
        follow.handFront = {34, 78}, follow.blade = 40;
        std::vector<Pose> s = {wind, swing, follow, back};
        for (std::size_t i = 0; i < s.size(); ++i)
            f.push_back({"samurai_strike2_" + std::to_string(i), s[i]});
    }
    {
        Pose p = Guard(0);
        // The back hand lets go here, which is what makes the handBack values below count. The
        // blade keeps pointing down through all three frames.
        p.twoHanded = false, p.blade = 0;
        p.lean = -24, p.tilt = -14, p.hip = {-6, 60}, p.handFront = {-4, 104};
        p.handBack = {-30, 92};
        f.push_back({"samurai_death_0", p});
        p.hip = {0, 36}, p.lean = -8, p.tilt = 22, p.spin = 8, p.handFront = {18, 30};
        p.handBack = {0, 28}, p.footFront = {22, 0}, p.footBack = {-16, 0};
        f.push_back({"samurai_death_1", p});
        p.spin = 62, p.footFront = {36, 10};
        f.push_back({"samurai_death_2", p});
    }
    return f;
}

// A negative variant means the ninja; otherwise it picks the samurai's palette.
void DrawFrames(engine::SpriteSheet& sheet, const std::vector<Frame>& frames, int variant) {
    Atlas atlas;
    // The ninja ignores the palette, so it gets 0 merely to keep the index valid.
    const SamuraiPalette colors = SamuraiColors(variant < 0 ? 0 : variant);
    for (const Frame& fr : frames) {
        // The pivot counts from the cell's bottom, 16 / 224, and SetFrame from its top, 224 - 16 =
        // 208. Both must name the same ground point, or the feet would float or sink in the scene.
        atlas.Add(fr.name, kCellW, kCellH, kFighterPpu,
                  {0.5f, kGround / static_cast<float>(kCellH)},
                  [pose = fr.pose, colors, variant](Canvas& c) {
                      if (variant < 0) {
                          c.SetFrame(kCellW / 2.0f, kCellH - kGround);
                          DrawNinja(c, pose);
                      } else {
                          // The samurai faces the ninja: mirrored, looking to the left.
                          c.SetFrame(kCellW / 2.0f, kCellH - kGround, 1, true);
                          DrawSamurai(c, pose, colors);
                      }
                  });
    }
    atlas.Build(sheet);
}

}  // namespace

void RegisterFighterSheets() {
    using engine::SpriteSheets;
    SpriteSheets::Register(kSheetNinja,
                           [](engine::SpriteSheet& s) { DrawFrames(s, NinjaFrames(), -1); });
    SpriteSheets::Register(kSheetSamurai,
                           [](engine::SpriteSheet& s) { DrawFrames(s, SamuraiMoving(), 0); });
    SpriteSheets::Register(kSheetSamuraiSteady,
                           [](engine::SpriteSheet& s) { DrawFrames(s, SamuraiSteady(), 0); });
    // The colour variants are the default sheets with the armour's red turned to another hue,
    // so their sprites match the default ones frame for frame by construction.
    struct Variant {
        const char *name, *from;
        float hue;
    };
    // The moving and steady sheets of one colour need the same hue, or the armour would change
    // colour between clips.
    for (Variant v : {Variant{kSheetSamuraiGreen, kSheetSamurai, 135},
                      Variant{kSheetSamuraiSteadyGreen, kSheetSamuraiSteady, 135},
                      Variant{kSheetSamuraiBlue, kSheetSamurai, 222},
                      Variant{kSheetSamuraiSteadyBlue, kSheetSamuraiSteady, 222}})
        SpriteSheets::Register(v.name, [v](engine::SpriteSheet& s) {
            // Loading the source here draws it if it was not drawn yet, so the registration order
            // does not matter. If it fails to load, s is left as it came.
            if (const engine::SpriteSheet* from = SpriteSheets::Load(v.from))
                RecolourArmour(*from, s, v.hue);
        });
}

}  // namespace Velmora::Tsubaro::art
