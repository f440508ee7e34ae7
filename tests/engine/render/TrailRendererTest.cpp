/*
 * Checks how a TrailRenderer gathers points from its moving object, drops them with age and hands
 * them to the backend as one call in window pixels. The object is moved between frames, and the
 * result is read from points() or from the recorded trail.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/render/TrailRenderer.h"

using namespace engine;

using TrailRendererTest = RenderFixture;

TEST_F(TrailRendererTest, KeepsPointsWhileEmittingAndDropsThemAfterItsTime) {
    auto* o = Make("cursor");
    auto* trail = o->AddComponent<TrailRenderer>();
    trail->time = 0.1f;  // six frames at 60 per second
    for (int i = 0; i < 4; ++i) {
        o->transform().SetLocalPosition(o->transform().localPosition().WithX(0.1f * i));
        Frames(1);
    }
    EXPECT_EQ(trail->points().size(), 4u);
    Frames(1);
    EXPECT_EQ(trail->points().size(), 4u) << "no new point without moving";

    // The four points date from frames 1 to 4. After frame 8 they are 7, 6, 5 and 4 frames old,
    // and a lifetime of six frames leaves the last two.
    trail->emitting = false;
    for (int i = 0; i < 3; ++i) {
        o->transform().SetLocalPosition(
            o->transform().localPosition().WithX(o->transform().localPosition().x + 0.1f));
        Frames(1);
    }
    EXPECT_EQ(trail->points().size(), 2u) << "old points go even while not emitting";
    Frames(3);
    EXPECT_TRUE(trail->points().empty());
}

// The origin maps to the window centre (270, 480), and (1, 1) to (270 + 96, 480 - 96). The width
// is scaled too: 0.5 * 96 = 48.
TEST_F(TrailRendererTest, DrawsItsPointsOnTheWindowOldestFirst) {
    auto* o = Make("blade");
    auto* trail = o->AddComponent<TrailRenderer>();
    trail->width = 0.5f;
    Frames(1);
    o->transform().SetLocalPosition({1, 1, 0});
    Frames(1);
    auto calls = backend->CallsOf(NullRenderBackend::Kind::Trail);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0]->points.size(), 2u);
    EXPECT_EQ(calls[0]->points[0], (Vec2{270, 480}));
    EXPECT_EQ(calls[0]->points[1], (Vec2{366, 384}));
    EXPECT_FLOAT_EQ(calls[0]->width, 48);
}
