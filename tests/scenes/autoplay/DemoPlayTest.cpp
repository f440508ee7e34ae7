/*
 * Steps DemoPlay from the boot scene without a window, each frame being a BeforeFrame call
 * followed by a fixed 1/60 s engine step. The outcome is read through a second Autoplayer whose
 * BeforeFrame is never called, so it looks at the screen without playing.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "duel/TimeController.h"
#include "scenes/GameScenes.h"
#include "scenes/autoplay/DemoPlay.h"

// The window's demonstration, stepped headless: it plays the runs asked for and no more.
class DemoPlayRuns : public TestWorld, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        tsubaro::RegisterGameScenes(*eng);
        eng->LoadSceneImmediate(tsubaro::kBootScene);
    }
    void Play(tsubaro::DemoPlay& demo, int frames) {
        for (int f = 0; f < frames; ++f) {
            demo.BeforeFrame();
            eng->Step(1.0f / 60);
        }
    }
};

TEST_P(DemoPlayRuns, ReplaysUntilTheRunsAskedForThenLeavesTheGameOverScreenUp) {
    const int runs = GetParam();
    tsubaro::DemoPlay demo(*eng, tsubaro::Autoplayer::Mode::Idle, 4, runs);
    // An idle run lasts about 640 frames: these frames would hold a dozen of them.
    Play(demo, 9000);
    // The first run starts without a replay press, so three runs take two presses.
    EXPECT_EQ(demo.replaysPressed(), runs - 1);
    tsubaro::Autoplayer look(*eng, tsubaro::Autoplayer::Mode::Idle, 1);
    EXPECT_EQ(eng->activeScene().name, "GameLevel");
    EXPECT_TRUE(look.gameOverShowing());
}

INSTANTIATE_TEST_SUITE_P(Runs, DemoPlayRuns, ::testing::Values(1, 2, 3));

TEST_F(DemoPlayRuns, StopsAnsweringAtTheTurnAsked) {
    tsubaro::DemoPlay demo(*eng, tsubaro::Autoplayer::Mode::Perfect, 4, 1, 3);
    tsubaro::Autoplayer look(*eng, tsubaro::Autoplayer::Mode::Idle, 1);
    // Stops at the game over screen, or after 18000 frames (five minutes of steps) if it never
    // shows.
    for (int f = 0; !look.gameOverShowing() && f < 60 * 60 * 5; ++f) Play(demo, 1);
    EXPECT_TRUE(look.gameOverShowing());
    EXPECT_EQ(Velmora::Tsubaro::TimeController::m_rounds, 3);
}
