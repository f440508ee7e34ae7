/*
 * Tests shaking at two levels: ShakeOffset as a plain function of a spec and a progress from 0 to
 * 1, and shakes that TweenService runs on an object while an engine is stepped. The service tests
 * read the local position back after a frame and compare it with the one held before the shake.
 * Upper bounds on the reach are paired with a check for movement, since an offset stuck at zero
 * would meet them too.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TweenFixture.h"
#include "engine/tween/Shake.h"

using namespace engine;

TEST(ShakeOffset, StaysWithinTheStrengthAndEndsAtTheStart) {
    const ShakeSpec specs[] = {
        {0.3f, 15, 90, 1, true}, {0.05f, 10000, 90, 2, true}, {2, 2, 0, 3, false},
        {1, 40, 180, 4, false},  {1, 7, 45, 5, true},
    };
    for (const ShakeSpec& s : specs) {
        SCOPED_TRACE(testing::Message() << "strength " << s.strength << ", " << s.segments
                                        << " runs, randomness " << s.randomness);
        float reach = 0;
        // The densest spec has 10000 runs, so 20000 steps put two samples on a run; the inclusive
        // end covers progress 1.
        for (int i = 0; i <= 20000; ++i) {
            float r = ShakeOffset(s, static_cast<float>(i) / 20000).Length();
            ASSERT_LE(r, s.strength * (1 + 1e-5f));
            reach = std::max(reach, r);
        }
        EXPECT_GT(reach, s.strength * 0.5f) << "it does shake";
        // Exact zeros are required even where fadeOut is false, so the last run itself has to
        // return to the start.
        EXPECT_EQ(ShakeOffset(s, 0), Vec2{});
        EXPECT_EQ(ShakeOffset(s, 1), Vec2{});
    }
}

TEST(ShakeOffset, FadingOutShrinksTheReachOverTheShake) {
    auto reach = [](const ShakeSpec& s, float from, float to) {
        float r = 0;
        for (float p = from; p <= to; p += 0.0005f) r = std::max(r, ShakeOffset(s, p).Length());
        return r;
    };
    ShakeSpec fading{1, 100, 90, 7, true};
    ShakeSpec steady = fading;
    steady.fadeOut = false;
    EXPECT_GT(reach(fading, 0, 0.25f), 0.9f);
    // At progress 0.75 a fade in proportion to progress leaves 1 - 0.75 = 0.25 of the strength.
    // The window stops at 0.99 because the last of the 100 runs heads back to the start.
    EXPECT_LT(reach(fading, 0.75f, 0.99f), 0.26f);
    EXPECT_GT(reach(steady, 0.75f, 0.99f), 0.99f);
}

TEST(ShakeOffset, WithoutRandomnessItRunsBackAndForthOnOneLine) {
    ShakeSpec s{1, 30, 0, 11, false};
    Vec2 axis = ShakeOffset(s, 1.0f / 30);
    int sideChanges = 0;
    float lastSide = 1;
    for (int k = 1; k < 30; ++k) {
        Vec2 p = ShakeOffset(s, static_cast<float>(k) / 30);
        // The cross product with the first turning point is zero when both lie on one line through
        // the start.
        EXPECT_NEAR(axis.x * p.y - axis.y * p.x, 0, 1e-5f) << "turning point " << k;
        float side = axis.x * p.x + axis.y * p.y;
        if (side * lastSide < 0) ++sideChanges;
        lastSide = side;
    }
    // k = 1 agrees with the initial lastSide and counts nothing, which leaves k = 2 to 29, or 28
    // crossings.
    EXPECT_EQ(sideChanges, 28) << "every turn crosses to the other side";
}

TEST(ShakeSegments, VibratoIsTurnsPerSecondWithAtLeastTwoRuns) {
    struct Case {
        float duration;
        int vibrato, segments;
    };
    // 0.45 * 75 = 33.75 gives 33, so fractions are dropped; 0.01 * 10 = 0.1 and a vibrato of 0 are
    // raised to 2.
    for (Case c : {Case{0.3f, 50, 15}, Case{1000, 10, 10000}, Case{0.01f, 10, 2}, Case{1, 0, 2},
                   Case{0.45f, 75, 33}})
        EXPECT_EQ(ShakeSegments(c.duration, c.vibrato), c.segments)
            << c.duration << " s at " << c.vibrato;
}

TEST_F(Tweening, APositionShakeIsBoundedAndEndsExactlyWhereItStarted) {
    struct Case {
        float duration, strength;
        int vibrato;
        bool fadeOut;
        Ease ease;
        bool setEase;
    };
    const Case cases[] = {
        {0.3f, 0.3f, 50, true, kDefaultEase, false},
        {0.1f, 0.2f, 50, false, kDefaultEase, false},
        {1, 0.05f, 10, true, Ease::Linear, true},
        {0.5f, 1, 30, true, Ease::OutBounce, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " s, strength " << c.strength);
        GameObject* o = Make("fighter");
        o->transform().SetLocalPosition({1.25f, -2.5f, 3});
        const Vec3 start = o->transform().localPosition();
        Tween t = tw.ShakePosition(o, c.duration, c.strength, c.vibrato, 90, false, c.fadeOut);
        if (c.setEase) t.SetEase(c.ease);
        bool completed = false;
        t.OnComplete([&] { completed = true; });
        float reach = 0;
        while (!completed) {
            Frames(1);
            Vec3 p = o->transform().localPosition();
            EXPECT_EQ(p.z, start.z);
            float r = (p - start).Length();
            ASSERT_LE(r, c.strength * (1 + 1e-4f));
            reach = std::max(reach, r);
            // frame() counts on across the cases; this limit ends the loop if the completion
            // callback fails to arrive.
            ASSERT_LT(frame(), 1000);
        }
        EXPECT_GT(reach, c.strength * 0.3f);
        EXPECT_EQ(o->transform().localPosition(), start);
    }
}

TEST_F(Tweening, CompletingALongShakePutsTheObjectBackAtOnce) {
    obj->transform().SetLocalPosition({0.5f, 0.5f, 0});
    Tween head = tw.ShakePosition(obj, 1000, 0.05f, 10, 90, false, true).SetEase(Ease::Linear);
    // At 10 turns per second a run lasts 6 frames, so frame 17 falls inside the third run, away
    // from the start.
    Frames(17);
    EXPECT_NE(obj->transform().localPosition(), (Vec3{0.5f, 0.5f, 0}));
    head.Complete();
    EXPECT_EQ(obj->transform().localPosition(), (Vec3{0.5f, 0.5f, 0}));
    EXPECT_FALSE(head.IsActive());
}

TEST_F(Tweening, ShakesFollowTheEngineSeed) {
    auto path = [](std::uint32_t seed) {
        EngineConfig c;
        c.seed = seed;
        Engine e(c);
        GameObject* o = e.CreateObject("o");
        e.GetService<TweenService>().ShakePosition(o, 0.5f, 1, 20);
        std::vector<float> xs;
        for (int i = 0; i < 30; ++i) {
            e.Step(1.0f / 60);
            xs.push_back(o->transform().localPosition().x);
        }
        return xs;
    };
    EXPECT_EQ(path(7), path(7));
    EXPECT_NE(path(7), path(8));
}

TEST_F(Tweening, SnappingKeepsTheShakeOnWholeUnits) {
    obj->transform().SetLocalPosition({2, 3, 0});
    bool completed = false;
    tw.ShakePosition(obj, 0.5f, 3, 20, 90, true).OnComplete([&] { completed = true; });
    bool moved = false;
    while (!completed) {
        Frames(1);
        Vec3 p = obj->transform().localPosition();
        EXPECT_EQ(p.x, std::round(p.x));
        EXPECT_EQ(p.y, std::round(p.y));
        // Snapping the whole offset to zero would pass the two rounding checks, so a real step
        // away is needed as well.
        moved |= p != Vec3{2, 3, 0};
    }
    EXPECT_TRUE(moved);
}
