/*
 * Turns a pose of a few target points into a painted fighter. Solve places the joints in a Rig,
 * and the two figure painters then lay shapes over them from the far limbs to the near arm, so the
 * order of the calls is the depth order. Positions and radii are in figure units that the canvas
 * frame scales, while outlines are in pixels and are converted first. The head painters take their
 * own centre and axes, which lets the figures and the portraits share them.
 */
#include "scenes/art/FighterArt.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Trig.h"

namespace Velmora::Tsubaro::art {

namespace {

constexpr float kLine = 3;  // outline width of the fighters, pixels
constexpr float kPi = 3.14159265f;

// Positive degrees turn counter-clockwise with y up: (1, 0) by 90 becomes (0, 1).
Vec2 Rot(Vec2 v, float deg) {
    float c = engine::Cos(deg * engine::kDeg2Rad), s = engine::Sin(deg * engine::kDeg2Rad);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}
// Direction of an angle counted from straight down towards the front.
Vec2 Dir(float deg) {
    return {engine::Sin(deg * engine::kDeg2Rad), -engine::Cos(deg * engine::kDeg2Rad)};
}

struct Dims {
    // Bone lengths in figure units, except `head`, which is a radius; `foot` runs from ankle to
    // toe.
    float torso, thigh, shin, upperArm, foreArm, head, foot;
};
constexpr Dims kNinja{42, 31, 30, 23, 21, 16, 12};
constexpr Dims kSamurai{50, 34, 33, 25, 23, 17, 14};

// Joint positions of one pose after the limbs are solved.
struct Rig {
    Vec2 hip, neck, shoulder, head;
    Vec2 kneeB, ankleB, toeB, kneeF, ankleF, toeF;
    Vec2 elbowB, handB, elbowF, handF;
    Vec2 tu, tf;  // torso up and forward
    Vec2 hu, hf;  // head up and forward
    float blade;
    // Takes a point given as (forward, up) from the hip, so details placed with it follow the
    // torso's lean and spin.
    Vec2 T(Vec2 local) const { return hip + tf * local.x + tu * local.y; }
    Vec2 H(Vec2 local) const { return head + hf * local.x + hu * local.y; }
};

// Two-bone reach from `root` towards `target`; `bend` +1 bends the middle joint forward.
void Reach(Vec2 root, Vec2 target, float a, float b, float bend, Vec2& mid, Vec2& end) {
    Vec2 v = target - root;
    float len = std::max(v.Length(), 0.001f);
    // Keeps the distance within what the two bones can form. The ninja's leg (31 and 30) spans 1.5
    // to 60.99: a target further off leaves it nearly straight and short of the target, a nearer
    // one pushes the end out.
    float d = std::clamp(len, std::abs(a - b) + 0.5f, a + b - 0.01f);
    Vec2 u = v * (1 / len);
    // Law of cosines for the angle at the root. With bones 31 and 30 and a distance of 43 it is
    // 1910 / 2666, about 44 degrees.
    float cosA = std::clamp((a * a + d * d - b * b) / (2 * a * d), -1.0f, 1.0f);
    mid = root + Rot(u, bend * engine::Acos(cosA) / engine::kDeg2Rad) * a;
    end = root + u * d;
}

Rig Solve(const Pose& p, const Dims& d) {
    Rig r;
    r.hip = p.hip;
    float s = engine::Sin(p.lean * engine::kDeg2Rad), c = engine::Cos(p.lean * engine::kDeg2Rad);
    // A positive lean tips the torso's up axis towards +x; the forward axis is that one turned a
    // quarter clockwise.
    r.tu = {s, c};
    r.tf = {c, -s};
    float hl = p.lean + p.tilt;
    r.hu = {engine::Sin(hl * engine::kDeg2Rad), engine::Cos(hl * engine::kDeg2Rad)};
    r.hf = {r.hu.y, -r.hu.x};
    r.neck = r.hip + r.tu * d.torso;
    r.shoulder = r.hip + r.tu * (d.torso * 0.82f);
    r.head = r.neck + r.hu * (d.head * 0.8f);
    Reach(r.hip, p.footBack, d.thigh, d.shin, 1, r.kneeB, r.ankleB);
    Reach(r.hip, p.footFront, d.thigh, d.shin, 1, r.kneeF, r.ankleF);
    Reach(r.shoulder, p.handFront, d.upperArm, d.foreArm, -1, r.elbowF, r.handF);
    // The second hand goes 10 units back along the blade from where the front hand ended up, so
    // the front arm must be solved first. The unspun angle is right here because the spin below
    // turns both hands together. `handBack` is ignored in this case.
    Vec2 back = p.twoHanded ? r.handF - Dir(p.blade) * 10 : p.handBack;
    Reach(r.shoulder, back, d.upperArm, d.foreArm, -1, r.elbowB, r.handB);
    auto toe = [&](Vec2 knee, Vec2 ankle) {
        // An ankle near the ground keeps the foot flat; a raised foot stands square to its shin,
        // so a leg hanging straight down points its toe forward.
        if (ankle.y < 6) return ankle + Vec2{d.foot, 0};
        Vec2 shin = ankle - knee;
        return ankle + Rot(shin * (1 / std::max(shin.Length(), 0.001f)), 90) * d.foot;
    };
    r.toeB = toe(r.kneeB, r.ankleB);
    r.toeF = toe(r.kneeF, r.ankleF);
    r.blade = p.blade + p.spin;

    // Every joint except the hip. A joint added to Rig must be listed here too, or the spin and
    // the ground shift leave it behind.
    Vec2* pts[] = {&r.neck,   &r.shoulder, &r.head,   &r.kneeB, &r.ankleB, &r.toeB, &r.kneeF,
                   &r.ankleF, &r.toeF,     &r.elbowB, &r.handB, &r.elbowF, &r.handF};
    if (p.spin != 0) {
        for (Vec2* q : pts) *q = r.hip + Rot(*q - r.hip, p.spin);
        // The axes are directions, so they turn without the hip as a centre and take no part in
        // the shift below.
        r.tu = Rot(r.tu, p.spin), r.tf = Rot(r.tf, p.spin);
        r.hu = Rot(r.hu, p.spin), r.hf = Rot(r.hf, p.spin);
    }
    if (p.grounded) {
        // 5 stands for the foot's thickness: an ankle at height 5 gives 0 and no shift.
        float low = std::min({r.ankleB.y, r.ankleF.y, r.toeB.y, r.toeF.y}) - 5;
        // The other parts count with a rough thickness of their own, so a spun or lying body rests
        // on its head, back or hands instead of sinking into the ground.
        low = std::min({low, r.head.y - d.head, r.neck.y - 14, r.hip.y - 14, r.handB.y - 6,
                        r.handF.y - 6, r.kneeB.y - 8, r.kneeF.y - 8});
        // A negative `low` lifts the figure and a positive one lowers it. This comes after the
        // spin, which changes which part is lowest.
        Vec2 shift{0, -low};
        r.hip = r.hip + shift;
        for (Vec2* q : pts) *q = *q + shift;
    }
    return r;
}

// --- ninja ---------------------------------------------------------------------------------

const Color kSuit = Hex(0x2f3656), kSuitBack = Hex(0x1e2238), kSkin = Hex(0xf2c9a0),
            kScarf = Hex(0xd9323e), kSash = Hex(0x8b93ad), kWhite = Hex(0xffffff);

void NinjaHeadAt(Canvas& c, Vec2 head, Vec2 hu, Vec2 hf, float r, float wind, float line) {
    auto H = [&](float x, float y) { return head + hf * x + hu * y; };
    // A full sine turn, so phases 0 and 1 match and the flutter loops. The two tails move against
    // each other: widest apart at 0.25, closest at 0.75.
    float w = engine::Sin(wind * 2 * kPi);
    // Headband tails stream behind the head.
    Vec2 knot = H(-0.85f * r, 0.35f * r);
    c.Capsule(knot, knot + hf * (-1.5f * r) + hu * (0.05f * r + 0.3f * r * w), 0.2f * r, kScarf,
              line, kInk);
    c.Capsule(knot, knot + hf * (-1.25f * r) + hu * (-0.35f * r - 0.25f * r * w), 0.18f * r, kScarf,
              line, kInk);
    // Painted after the tails so that it hides where they pass behind the head. The sizes here are
    // fractions of `r`, so the face keeps its proportions at any radius.
    c.Circle(head, r, kSuit, line, kInk);
    // The angle comes from the head's forward axis, which keeps the face opening turned with the
    // head.
    c.Box(H(0.48f * r, 0.02f * r), {0.5f * r, 0.2f * r},
          engine::Atan2(hf.y, hf.x) / engine::kDeg2Rad, 0.15f * r, kSkin, 0);
    c.Capsule(H(0.55f * r, 0.03f * r), H(0.78f * r, 0.06f * r), 0.09f * r, kInk);
    c.Circle(H(0.7f * r, 0.07f * r), 0.04f * r, kWhite);
    // The band over the brow.
    c.Capsule(H(-0.86f * r, 0.42f * r), H(0.8f * r, 0.42f * r), 0.13f * r, kScarf, 0);
    // The knot goes last, over the roots of the tails and the back end of the band.
    c.Circle(knot, 0.22f * r, kScarf, line, kInk);
}

}  // namespace

void DrawNinja(Canvas& c, const Pose& p) {
    Rig r = Solve(p, kNinja);
    // The canvas takes outlines in pixels without scaling them, so the width is scaled here: 6
    // pixels in a frame of scale 2.
    const float L = c.ToPixel(kLine);
    // Back limbs in shade.
    c.Capsule(r.shoulder, r.elbowB, 6.5f, kSuitBack, L, kInk);
    c.Capsule(r.elbowB, r.handB, 6, kSuitBack, L, kInk);
    c.Circle(r.handB, 6.5f, kSuitBack, L, kInk);
    c.Capsule(r.hip, r.kneeB, 8, kSuitBack, L, kInk);
    c.Capsule(r.kneeB, r.ankleB, 7, kSuitBack, L, kInk);
    c.Capsule(r.ankleB, r.toeB, 5, kSuitBack, L, kInk);
    // Body.
    c.Capsule(r.hip, r.neck, 14, kSuit, L, kInk);
    // The sash sits 3 units above the hip on the torso's axes; its loose end swings 4 units either
    // way with the wind.
    c.Capsule(r.T({-13, 3}), r.T({13, 3}), 4.5f, kSash, L * 0.7f, kInk);
    c.Capsule(r.T({-12, 3}), r.T({-22, -8 - 4 * engine::Sin(p.wind * 2 * kPi)}), 3.5f, kSash,
              L * 0.7f, kInk);
    // Front leg.
    c.Capsule(r.hip, r.kneeF, 8.5f, kSuit, L, kInk);
    c.Capsule(r.kneeF, r.ankleF, 7.5f, kSuit, L, kInk);
    c.Capsule(r.ankleF, r.toeF, 5.5f, kSuit, L, kInk);
    NinjaHeadAt(c, r.head, r.hu, r.hf, kNinja.head, p.wind, L);
    // Front arm over everything.
    c.Capsule(r.shoulder, r.elbowF, 7, kSuit, L, kInk);
    c.Capsule(r.elbowF, r.handF, 6.5f, kSuit, L, kInk);
    // Three streaks, 6 units apart, run from 14 to 34 units behind the fist along the forearm.
    // They come before the fist is painted, so it stays solid on top.
    if (p.effect == 1) {
        Vec2 arm = r.handF - r.elbowF;
        // The lower bound keeps the division defined if the hand and elbow coincide.
        Vec2 u = arm * (1 / std::max(arm.Length(), 0.001f));
        Vec2 n{-u.y, u.x};
        for (int i = -1; i <= 1; ++i)
            c.Capsule(r.handF - u * 14 + n * (i * 6.0f), r.handF - u * 34 + n * (i * 6.0f), 1.5f,
                      Alpha(kWhite, 0.85f));
        c.Circle(r.handF - u * 9, 6, Alpha(kSuit, 0.45f));
    }
    c.Circle(r.handF, 7, kSuit, L, kInk);
    if (p.effect == 2) {
        // Arc of the kicking foot.
        Vec2 t = r.toeF;
        for (int i = 1; i <= 3; ++i)
            c.Circle(t + Rot(t - r.hip, -12.0f * i) * 0.0f + Vec2{-4.0f * i, -9.0f * i}, 4.5f - i,
                     Alpha(kWhite, 0.7f - 0.18f * i));
    }
    if (p.effect == 3) {
        // Four puffs 10 to 40 units behind the toe, shrinking from radius 6 to 3 and fading from
        // 0.8 to 0.35; every other one sits 3 units higher.
        for (int i = 0; i < 4; ++i)
            c.Circle(r.toeF + Vec2{-10.0f - 10 * i, 2.0f + (i % 2) * 3}, 6.0f - i,
                     Alpha(Hex(0xd8c8a8), 0.8f - 0.15f * i));
    }
}

void DrawNinjaHead(Canvas& c, float wind) {
    NinjaHeadAt(c, {0, 0}, {0, 1}, {1, 0}, kNinja.head, wind, c.ToPixel(kLine * 0.8f));
}

// --- samurai -------------------------------------------------------------------------------

SamuraiPalette SamuraiColors(int variant) {
    const Color trim = Hex(0xf2c14e), cloth = Hex(0x3b3550);
    // Variants differ only in the armour's two shades; a number other than 1 or 2 gives red.
    switch (variant) {
        case 1:
            return {Hex(0x3f9d4f), Hex(0x24613a), trim, cloth};
        case 2:
            return {Hex(0x3b74d6), Hex(0x233f86), trim, cloth};
        default:
            return {Hex(0xcc3340), Hex(0x871d2c), trim, cloth};
    }
}

namespace {

const Color kSteel = Hex(0xe3e9f0), kGrip = Hex(0x2a2332), kBeard = Hex(0x3b3136),
            kClothBack = Hex(0x2a2539);

void SamuraiHeadAt(Canvas& c, Vec2 head, Vec2 hu, Vec2 hf, float r, const SamuraiPalette& k,
                   float line) {
    auto H = [&](float x, float y) { return head + hf * x + hu * y; };
    // Neck guard flaring behind.
    c.Polygon({H(-0.1f * r, 0.45f * r), H(-1.3f * r, -0.1f * r), H(-1.15f * r, -0.8f * r),
               H(-0.2f * r, -0.45f * r)},
              k.armorDark, line, kInk);
    c.Capsule(H(-1.22f * r, -0.42f * r), H(-0.2f * r, -0.05f * r), 0.07f * r, k.trim);
    // Covers the inner end of the neck guard, so the guard seems to come from behind the head.
    c.Circle(head, r, kSkin, line, kInk);
    // Beard and mask below the eye.
    c.Polygon({H(0.05f * r, -0.2f * r), H(1.02f * r, -0.2f * r), H(0.8f * r, -0.85f * r),
               H(0.05f * r, -0.98f * r)},
              kBeard, 0);
    c.Capsule(H(0.4f * r, -0.35f * r), H(0.85f * r, -0.3f * r), 0.06f * r, kSkin);
    // A hard, slanted eye under a heavy brow.
    c.Capsule(H(0.42f * r, 0.1f * r), H(0.75f * r, 0.05f * r), 0.1f * r, kInk);
    c.Capsule(H(0.3f * r, 0.34f * r), H(0.9f * r, 0.16f * r), 0.11f * r, kInk);
    // Helmet dome and brim.
    std::vector<Vec2> dome;
    // Half an ellipse in 13 points, from 1.1 r in front over the top to 1.2 r behind. The polygon
    // closes with a straight edge at 0.3 r, which the brim then hides.
    for (int i = 0; i <= 12; ++i) {
        float a = kPi * i / 12;
        dome.push_back(
            H(-0.05f * r + 1.15f * r * engine::Cos(a), 0.3f * r + 0.95f * r * engine::Sin(a)));
    }
    c.Polygon(dome, k.armorDark, line, kInk);
    c.Capsule(H(-1.2f * r, 0.3f * r), H(1.25f * r, 0.3f * r), 0.14f * r, k.trim, line * 0.8f, kInk);
    // Crest: two golden horns rising from the front of the helmet.
    c.Polygon({H(0.35f * r, 0.95f * r), H(0.62f * r, 0.9f * r), H(1.25f * r, 2.0f * r),
               H(1.05f * r, 2.05f * r)},
              k.trim, line * 0.8f, kInk);
    c.Polygon({H(0.3f * r, 0.95f * r), H(0.58f * r, 0.92f * r), H(0.2f * r, 2.1f * r),
               H(0.0f * r, 2.0f * r)},
              k.trim, line * 0.8f, kInk);
    // Covers the roots of both horns.
    c.Circle(H(0.45f * r, 0.9f * r), 0.22f * r, k.armor, line * 0.8f, kInk);
}

void Katana(Canvas& c, Vec2 grip, float angle, float line) {
    // `u` runs from the grip to the tip and `n` lies across the blade; `grip` is the centre of the
    // front hand.
    Vec2 u = Dir(angle), n{-u.y, u.x};
    // The handle reaches 11 units back, so the second hand, which Solve aims 10 units back, lands
    // on it.
    c.Capsule(grip - u * 11, grip + u * 8, 3.2f, kGrip, line * 0.8f, kInk);
    Vec2 base = grip + u * 11;
    // The edge on the `n` side runs on to 86 while the other stops at 80, which gives the slanted
    // point. The tip is 97 units from the hand.
    c.Polygon({base + n * 2.6f, base + u * 76 + n * 2.6f, base + u * 86 + n * 0.5f,
               base + u * 80 - n * 2.6f, base - n * 2.6f},
              kSteel, line * 0.7f, kInk);
    c.Capsule(base + u * 2 + n * 1.2f, base + u * 76 + n * 1.2f, 0.6f, kWhite);
    // The guard lies across the blade and is painted last, hiding the gap between the handle's end
    // and the blade's base.
    c.Ellipse(grip + u * 9.5f, 5.5f, 2.2f, engine::Atan2(n.y, n.x) / engine::kDeg2Rad,
              Hex(0xf2c14e), line * 0.7f, kInk);
}

}  // namespace

void DrawSamurai(Canvas& c, const Pose& p, const SamuraiPalette& k) {
    Rig r = Solve(p, kSamurai);
    const float L = c.ToPixel(kLine);
    c.Capsule(r.shoulder, r.elbowB, 7.5f, k.armorDark, L, kInk);
    c.Capsule(r.elbowB, r.handB, 7, k.armorDark, L, kInk);
    c.Circle(r.handB, 5.5f, kSkin, L, kInk);
    c.Capsule(r.hip, r.kneeB, 11, kClothBack, L, kInk);
    c.Capsule(r.kneeB, r.ankleB, 10, kClothBack, L, kInk);
    c.Capsule(r.ankleB, r.toeB, 5, kInk, L, kInk);
    // Cuirass with laced bands.
    c.Capsule(r.hip, r.neck, 17, k.armor, L, kInk);
    // Heights along the torso above the hip, so the bands tilt with the body.
    for (float y : {16.0f, 26.0f, 36.0f}) c.Capsule(r.T({-14, y}), r.T({14, y}), 1.2f, k.trim);
    c.Capsule(r.hip, r.kneeF, 11.5f, k.cloth, L, kInk);
    c.Capsule(r.kneeF, r.ankleF, 10.5f, k.cloth, L, kInk);
    c.Capsule(r.ankleF, r.toeF, 5.5f, kInk, L, kInk);
    // Plated skirt over the thighs.
    c.Polygon({r.T({-17, 8}), r.T({17, 8}), r.T({22, -20}), r.T({-22, -20})}, k.armor, L, kInk);
    // The pleats spread by a quarter towards the hem, as from 12 to 15, to follow the flare of the
    // skirt.
    for (float x : {-8.0f, 2.0f, 12.0f})
        c.Capsule(r.T({x, 6}), r.T({x * 1.25f, -18}), 1.1f, k.armorDark);
    c.Capsule(r.T({-20, -14}), r.T({20, -14}), 1.2f, k.trim);
    c.Capsule(r.T({-17, 8}), r.T({17, 8}), 4, k.armorDark, L * 0.7f, kInk);
    SamuraiHeadAt(c, r.head, r.hu, r.hf, kSamurai.head, k, L);
    // For a one-handed pose, a blade angle of exactly 0 means no sword; the pose's own angle is
    // tested, before any spin is added.
    bool holds = p.twoHanded || p.blade != 0;
    // The katana comes after the head and before the front arm, so the hand closes over the grip.
    if (holds) Katana(c, r.handF, r.blade, L);
    // Shoulder plate, then the front arm.
    Vec2 arm = r.elbowF - r.shoulder;
    float armDeg = engine::Atan2(arm.y, arm.x) / engine::kDeg2Rad;
    c.Box(r.shoulder + arm * 0.35f, {13, 10}, armDeg, 3, k.armor, L, kInk);
    c.Capsule(r.shoulder + arm * 0.15f + Rot(arm, 90) * 0.0f, r.shoulder + arm * 0.6f, 1.2f,
              k.trim);
    // Starts halfway down the upper arm so that the shoulder plate painted just before stays
    // visible.
    c.Capsule(r.shoulder + arm * 0.5f, r.elbowF, 7.5f, k.armorDark, L, kInk);
    c.Capsule(r.elbowF, r.handF, 7, k.armorDark, L, kInk);
    c.Circle(r.handF, 6, kSkin, L, kInk);
}

void DrawSamuraiHead(Canvas& c, const SamuraiPalette& colors) {
    // Upright and facing +x. The horns rise 2.1 radii, about 36 units above the origin, so the
    // caller's frame needs that much room.
    SamuraiHeadAt(c, {0, 0}, {0, 1}, {1, 0}, kSamurai.head, colors, c.ToPixel(kLine * 0.8f));
}

}  // namespace Velmora::Tsubaro::art
