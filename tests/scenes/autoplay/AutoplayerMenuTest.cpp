#include <gtest/gtest.h>

#include "TestWorld.h"
#include "engine/storage/Settings.h"
#include "scenes/GameScenes.h"
#include "scenes/autoplay/AutoplayRun.h"

// The autoplayer finds its way through the menu on the player's own store (a window demo, or
// the headless run a machine without a display falls back to): what it presses there must
// leave the player's choices as they were.
class AutoplayerMenu : public TestWorld {
protected:
    void SetUp() override {
        tsubaro::RegisterGameScenes(*eng);
        eng->LoadSceneImmediate(tsubaro::kBootScene);
    }
    engine::Settings& store() { return engine::Settings::Current(); }
};

TEST_F(AutoplayerMenu, AFirstPlayPassesTheLessonAndKeepsItForThePlayer) {
    ASSERT_FALSE(store().HasKey("HowToPlay_IsOn"));
    tsubaro::AutoplayOptions o;
    o.mode = tsubaro::Autoplayer::Mode::Idle;
    o.runs = 2;
    o.returnToMenu = true;  // the second play meets the lesson again
    auto runs = tsubaro::RunAutoplay(*eng, o);
    ASSERT_EQ(runs.size(), 2u);
    for (auto& r : runs) EXPECT_TRUE(r.gameOver);
    EXPECT_NE(store().GetInt("HowToPlay_IsOn", 1), 0)
        << "the lesson stays on for the player's own first play";
}

TEST_F(AutoplayerMenu, ALessonThePlayerTurnedOffStaysOff) {
    store().SetInt("HowToPlay_IsOn", 0);
    tsubaro::AutoplayOptions o;
    o.mode = tsubaro::Autoplayer::Mode::Idle;
    auto runs = tsubaro::RunAutoplay(*eng, o);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].gameOver);
    EXPECT_EQ(store().GetInt("HowToPlay_IsOn", -1), 0);
}
