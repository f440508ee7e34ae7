/*
 * Checks the curves computed by Evaluate: the symmetry between in and out forms, exact ends with
 * clamping beyond them, known points, and a steady rise for the curves without a bounce. Failure
 * messages name the curve through Name. The last test runs real tweens through the fixture to show
 * which curve they get when none is given.
 */
#include <gtest/gtest.h>

#include "TweenFixture.h"
#include "engine/tween/Ease.h"

using namespace engine;

namespace {

// There is no default label, so a compiler that warns about unhandled enumerators points here when
// Ease grows.
const char* Name(Ease e) {
    switch (e) {
        case Ease::Linear:
            return "Linear";
        case Ease::InSine:
            return "InSine";
        case Ease::OutSine:
            return "OutSine";
        case Ease::InOutSine:
            return "InOutSine";
        case Ease::InQuad:
            return "InQuad";
        case Ease::OutQuad:
            return "OutQuad";
        case Ease::InOutQuad:
            return "InOutQuad";
        case Ease::InBounce:
            return "InBounce";
        case Ease::OutBounce:
            return "OutBounce";
        case Ease::InOutBounce:
            return "InOutBounce";
    }
    return "?";
}

// Kept by hand: a new curve has its ends tested only once it is added here.
constexpr Ease kAll[] = {Ease::Linear,    Ease::InSine,     Ease::OutSine,   Ease::InOutSine,
                         Ease::InQuad,    Ease::OutQuad,    Ease::InOutQuad, Ease::InBounce,
                         Ease::OutBounce, Ease::InOutBounce};

}  // namespace

TEST(Ease, EveryInMirrorsItsOut) {
    // in(t) = 1 - out(1 - t); linear and the in-out curves are their own mirror.
    struct Pair {
        Ease in, out;
    };
    const Pair pairs[] = {{Ease::Linear, Ease::Linear},          {Ease::InSine, Ease::OutSine},
                          {Ease::InQuad, Ease::OutQuad},         {Ease::InBounce, Ease::OutBounce},
                          {Ease::InOutSine, Ease::InOutSine},    {Ease::InOutQuad, Ease::InOutQuad},
                          {Ease::InOutBounce, Ease::InOutBounce}};
    for (Pair p : pairs)
        for (int i = 0; i <= 1000; ++i) {
            float t = static_cast<float>(i) / 1000;
            // For example InQuad at 0.5 gives 0.25 and OutQuad at 0.5 gives 0.75, and 0.25 = 1 -
            // 0.75. The tolerance absorbs float rounding.
            ASSERT_NEAR(Evaluate(p.in, t), 1 - Evaluate(p.out, 1 - t), 2e-6f)
                << Name(p.in) << " / " << Name(p.out) << " at t = " << t;
        }
}

TEST(Ease, EndsAreExactAndProgressOutsideIsClamped) {
    for (Ease e : kAll) {
        EXPECT_EQ(Evaluate(e, 0), 0.0f) << Name(e);
        EXPECT_EQ(Evaluate(e, 1), 1.0f) << Name(e);
        EXPECT_EQ(Evaluate(e, -0.5f), 0.0f) << Name(e);
        EXPECT_EQ(Evaluate(e, 1.5f), 1.0f) << Name(e);
    }
}

TEST(Ease, KnownPointsOfEachCurve) {
    struct Point {
        Ease e;
        float t, value;
    };
    // Worked values: InOutQuad at 0.25 is 2 * 0.25² = 0.125, and at 0.75 it is 1 - 2 * 0.25² =
    // 0.875. OutSine at 1/3 is the sine of 30 degrees, 0.5. The bounce points at 1.5 and 2.25 lie
    // midway between landings, where the curve is 1/4 and 1/16 short of 1.
    const Point points[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::OutSine, 1.0f / 3, 0.5f},
        {Ease::InSine, 2.0f / 3, 0.5f},
        {Ease::InOutSine, 0.5f, 0.5f},
        // The bounce lands on 1 at each bounce's end and peaks in between.
        {Ease::OutBounce, 1 / 2.75f, 1.0f},
        {Ease::OutBounce, 2 / 2.75f, 1.0f},
        {Ease::OutBounce, 1.5f / 2.75f, 0.75f},
        {Ease::OutBounce, 2.25f / 2.75f, 0.9375f},
        {Ease::InOutBounce, 0.5f, 0.5f},
    };
    for (Point p : points)
        EXPECT_NEAR(Evaluate(p.e, p.t), p.value, 1e-5f) << Name(p.e) << " at " << p.t;
}

TEST(Ease, SmoothCurvesNeverRunBackwards) {
    // The bounce curves are left out because they do fall back: OutBounce drops from 1 to 0.75
    // between its first two landings.
    for (Ease e : {Ease::Linear, Ease::InSine, Ease::OutSine, Ease::InOutSine, Ease::InQuad,
                   Ease::OutQuad, Ease::InOutQuad}) {
        float last = 0;
        for (int i = 1; i <= 1000; ++i) {
            float v = Evaluate(e, static_cast<float>(i) / 1000);
            ASSERT_GE(v, last) << Name(e) << " at step " << i;
            last = v;
        }
    }
}

TEST_F(Tweening, TheDefaultEaseIsOutQuadAndOneSettingChangesItForLaterTweens) {
    engine::Tween a = tw.LocalMoveX(obj, 1, 1);  // no ease given
    // Thirty frames of 1/60 s are half of the one-second move, where OutQuad gives 0.75.
    Frames(30);
    EXPECT_NEAR(X(), Evaluate(Ease::OutQuad, 0.5f), 1e-4f);

    tw.SetDefaultEase(Ease::Linear);
    GameObject* other = Make("other");
    tw.LocalMoveX(other, 1, 1);
    Frames(15);
    EXPECT_NEAR(other->transform().localPosition().x, 0.25f, 1e-4f);
    // The first tween has now run 45 of 60 frames: OutQuad gives 1 - 0.25² = 0.9375, while a
    // switch to Linear would show 0.75.
    EXPECT_NEAR(X(), Evaluate(Ease::OutQuad, 0.75f), 1e-4f) << "an earlier tween keeps its ease";

    tw.Reset();
    EXPECT_EQ(tw.defaultEase(), Ease::OutQuad);
}
