#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/FramePacer.h"

using engine::FramePacer;

namespace {
// A clock that moves only when the frame does its work or the pacer sleeps.
struct FakeClock {
    double now = 100;
    std::vector<double> sleeps;
    FramePacer Pacer() {
        return FramePacer(
            50, [this] { return now; },
            [this](double s) {
                sleeps.push_back(s);
                now += s;
            });
    }
};
}  // namespace

TEST(FramePacer, SleepsOffTheRestOfEachFrameAndNeverCatchesUpAfterAStall) {
    struct Step {
        double work;      // seconds the frame took before Tick
        double slept;     // what the pacer should sleep
        double returned;  // the delta time handed to the engine
    } steps[] = {
        {0.000, 0, 0.02},       // the first frame: one period
        {0.005, 0.015, 0.02},   // quick frame: sleeps the rest
        {0.020, 0, 0.02},       // exactly on time
        {0.025, 0, 0.025},      // a little late: the rhythm is kept...
        {0.010, 0.005, 0.015},  // ...so the next frame is shorter
        {0.500, 0, 0.5},        // a stall: reported whole (the engine clamps it)
        {0.005, 0.015, 0.02},   // then a fresh rhythm, not a rush of short frames
    };
    FakeClock clock;
    FramePacer pacer = clock.Pacer();
    for (const Step& s : steps) {
        clock.now += s.work;
        clock.sleeps.clear();
        double dt = pacer.Tick();
        double slept = 0;
        for (double x : clock.sleeps) slept += x;
        EXPECT_NEAR(slept, s.slept, 1e-9) << "after work " << s.work;
        EXPECT_NEAR(dt, s.returned, 1e-9) << "after work " << s.work;
    }
}
