/*
 * Carries values between a tween slot and what it animates, through an array of up to four floats
 * whose meaning depends on the slot's kind. Capture stores the start in the slot; WriteAt then
 * blends from start to target at an eased progress, while the other writers copy a stored end
 * without arithmetic. Capture has to come first, since the writers draw on s.from and a shake gets
 * its s.to there too. Read and Write must agree on which element holds which channel.
 */
#include "engine/tween/TweenTarget.h"

#include <cmath>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine::tween_detail {

namespace {

// The slot needs an owner that still exists; nothing here tests for it. A component owner stands
// for the transform it reports.
Transform& TargetTransform(TweenSlot& s) {
    return s.ownerObject ? s.ownerObject->transform() : s.ownerComponent->transform();
}

// Legs count from 0, so under Yoyo legs 0 and 2 run forward and leg 1 runs back.
bool Backward(const TweenSlot& s, int leg) {
    return s.loopType == LoopType::Yoyo && leg % 2 == 1;
}

// Fills only the elements its kind uses and leaves the others as they were; Write ignores those
// same elements.
void Read(TweenSlot& s, float* v) {
    switch (s.kind) {
        case TweenKind::Position: {
            Vec3 p = TargetTransform(s).position();
            v[0] = p.x, v[1] = p.y, v[2] = p.z;
            break;
        }
        case TweenKind::PositionX:
            v[0] = TargetTransform(s).position().x;
            break;
        case TweenKind::PositionY:
            v[0] = TargetTransform(s).position().y;
            break;
        case TweenKind::LocalPosition:
        case TweenKind::Shake: {
            Vec3 p = TargetTransform(s).localPosition();
            v[0] = p.x, v[1] = p.y, v[2] = p.z;
            break;
        }
        case TweenKind::LocalPositionX:
            v[0] = TargetTransform(s).localPosition().x;
            break;
        case TweenKind::LocalPositionY:
            v[0] = TargetTransform(s).localPosition().y;
            break;
        case TweenKind::LocalScale: {
            Vec3 p = TargetTransform(s).localScale();
            v[0] = p.x, v[1] = p.y, v[2] = p.z;
            break;
        }
        case TweenKind::RotationZ:
            v[0] = TargetTransform(s).eulerAngles().z;
            break;
        case TweenKind::Float:
            v[0] = std::get<FloatAccess>(s.access).get();
            break;
        case TweenKind::Vector2: {
            Vec2 p = std::get<Vec2Access>(s.access).get();
            v[0] = p.x, v[1] = p.y;
            break;
        }
        case TweenKind::Color: {
            engine::Color c = std::get<ColorAccess>(s.access).get();
            v[0] = c.r, v[1] = c.g, v[2] = c.b, v[3] = c.a;
            break;
        }
        case TweenKind::Alpha:
            v[0] = std::get<ColorAccess>(s.access).get().a;
            break;
        case TweenKind::Interval:
        case TweenKind::Sequence:
            break;
    }
}

void Write(TweenSlot& s, const float* v) {
    switch (s.kind) {
        case TweenKind::Position:
            TargetTransform(s).SetPosition({v[0], v[1], v[2]});
            break;
        // Reads the whole position afresh and replaces one axis, so an x tween and a y tween can
        // run on the same object without undoing each other.
        case TweenKind::PositionX: {
            Transform& t = TargetTransform(s);
            Vec3 p = t.position();
            p.x = v[0];
            t.SetPosition(p);
            break;
        }
        case TweenKind::PositionY: {
            Transform& t = TargetTransform(s);
            Vec3 p = t.position();
            p.y = v[0];
            t.SetPosition(p);
            break;
        }
        case TweenKind::LocalPosition:
        case TweenKind::Shake:
            TargetTransform(s).SetLocalPosition({v[0], v[1], v[2]});
            break;
        case TweenKind::LocalPositionX:
            TargetTransform(s).SetLocalPosition(TargetTransform(s).localPosition().WithX(v[0]));
            break;
        case TweenKind::LocalPositionY:
            TargetTransform(s).SetLocalPosition(TargetTransform(s).localPosition().WithY(v[0]));
            break;
        case TweenKind::LocalScale:
            TargetTransform(s).SetLocalScale({v[0], v[1], v[2]});
            break;
        case TweenKind::RotationZ: {
            Transform& t = TargetTransform(s);
            Vec3 e = t.eulerAngles();
            e.z = v[0];
            t.SetEulerAngles(e);
            break;
        }
        case TweenKind::Float:
            std::get<FloatAccess>(s.access).set(v[0]);
            break;
        case TweenKind::Vector2:
            std::get<Vec2Access>(s.access).set({v[0], v[1]});
            break;
        case TweenKind::Color:
            std::get<ColorAccess>(s.access).set({v[0], v[1], v[2], v[3]});
            break;
        // Calls the getter on each write, so changes made to red, green or blue during the fade
        // are kept.
        case TweenKind::Alpha: {
            auto& a = std::get<ColorAccess>(s.access);
            engine::Color c = a.get();
            c.a = v[0];
            a.set(c);
            break;
        }
        case TweenKind::Interval:
        case TweenKind::Sequence:
            break;
    }
}

}  // namespace

void Capture(TweenSlot& s) {
    Read(s, s.from);
    if (s.kind == TweenKind::Shake) {
        // A shake ends where it started.
        for (int c = 0; c < 3; ++c) s.to[c] = s.from[c];
    }
    // Set last, once the start, and for a shake also the end, is in place.
    s.captured = true;
}

void WriteAt(TweenSlot& s, int leg, double t) {
    if (s.kind == TweenKind::Interval || s.kind == TweenKind::Sequence) return;
    float x = static_cast<float>(t);
    // Mirrored before easing, so a backward leg retraces the forward curve: t = 0.25 is evaluated
    // at 0.75, the value the forward leg had there.
    if (Backward(s, leg)) x = 1 - x;
    float e = Evaluate(s.ease, x);
    float v[4];
    if (s.kind == TweenKind::Shake) {
        // Here the eased progress says how far along the shake is instead of blending two ends; z
        // stays at its start.
        Vec2 o = ShakeOffset(s.shake, e);
        v[0] = s.from[0] + o.x;
        v[1] = s.from[1] + o.y;
        v[2] = s.from[2];
        // Rounds the final position, not the offset: a start of 1.4 with an offset of 0.3 gives 2.
        // WriteLegEnd still restores the unrounded start.
        if (s.snapping) v[0] = std::round(v[0]), v[1] = std::round(v[1]);
    } else {
        // From 2 to 10 with e = 0.25 gives 4. Elements the kind does not use are blended too, but
        // Write never looks at them.
        for (int c = 0; c < 4; ++c) v[c] = s.from[c] + (s.to[c] - s.from[c]) * e;
    }
    Write(s, v);
}

// Copies the stored end because from + (to - from) can miss `to` by a rounding error.
void WriteLegEnd(TweenSlot& s, int leg) {
    Write(s, Backward(s, leg) ? s.from : s.to);
}

void WriteStart(TweenSlot& s) {
    Write(s, s.from);
}

// With 2 legs the last is leg 1, so a Yoyo tween finishes at its start value; with 3 it finishes
// at the target. A count of zero or less is treated as leg 0, which ends at the target.
void WriteFinal(TweenSlot& s) {
    WriteLegEnd(s, s.legs > 0 ? s.legs - 1 : 0);
}

}  // namespace engine::tween_detail
