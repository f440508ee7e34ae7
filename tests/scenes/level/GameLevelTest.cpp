/*
 * Follows the duel from its first frames to the first dealt action, and from the game over menu
 * through the main menu and the lesson back to the duel. The first test steps frames and reads the
 * log and the children of Actions; the second lets an idle Autoplayer lose, then clicks controls
 * by object name. Every click needs its scene already loaded and its object active, hence the
 * frames stepped between them.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "duel/InputsController.h"
#include "duel/TimeController.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/Camera.h"
#include "engine/ui/UI.h"
#include "scenes/GameScenes.h"
#include "scenes/autoplay/Autoplayer.h"
#include "scenes/level/LevelAssets.h"

using namespace Velmora::Tsubaro;

class GameLevel : public TestWorld {
protected:
    void SetUp() override {
        tsubaro::RegisterGameScenes(*eng);
        // The run's persistent objects, then straight into the duel.
        eng->LoadSceneImmediate(tsubaro::kBootScene);
        eng->LoadSceneImmediate("GameLevel");
    }
    // Returns the first active child, or null both when nothing is dealt and when Actions itself
    // cannot be found.
    engine::GameObject* ShownAction() {
        engine::GameObject* actions = eng->Find("Actions");
        if (!actions) return nullptr;
        for (auto* a : actions->children())
            if (a->activeInHierarchy()) return a;
        return nullptr;
    }
};

TEST_F(GameLevel, TheDuelStartsCleanAndTheSamuraiWalksInToDealAnAction) {
    Frames(2);
    ASSERT_EQ(eng->activeScene().name, "GameLevel");
    for (auto& e : log.entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
    // The walk takes 2 s at time scale 1; the action comes with the prepare event.
    EXPECT_EQ(ShownAction(), nullptr);
    // With the two frames above this makes 132, a little past the 120 that a 2 s walk takes.
    Frames(130);
    engine::GameObject* action = ShownAction();
    ASSERT_NE(action, nullptr);
    EXPECT_NE(action->name, "CrazyTap");
    EXPECT_TRUE(log.Contains("Activo la acción <color=green>" + action->name + "</color>",
                             engine::LogLevel::Log));
}

TEST_F(GameLevel, TheGameOverMenuLeadsToTheMainMenuAndItsPlayControlBackToTheDuel) {
    tsubaro::Autoplayer idle(*eng, tsubaro::Autoplayer::Mode::Idle, 1);
    for (int f = 0; f < 60 * 60 && !idle.gameOverShowing(); ++f) eng->Step(1.0f / 60);
    ASSERT_TRUE(idle.gameOverShowing());
    // Presses the centre of the active object with that name, the last one found if several match.
    // Inactive namesakes are passed over, and false means that nothing was there to press or the
    // click was not taken.
    auto click = [&](const char* name) {
        engine::GameObject* o = nullptr;
        for (auto& each : eng->objects())
            if (each->name == name && each->activeInHierarchy()) o = each.get();
        if (!o) return false;
        engine::Vec3 s = engine::Camera::main()->WorldToScreenPoint(o->transform().position());
        return engine::UI::Of(*eng).Click({s.x, s.y});
    };
    ASSERT_TRUE(click("MainMenuButton"));
    Frames(2);
    EXPECT_EQ(eng->activeScene().name, "MainMenu");
    EXPECT_EQ(InputsController::EnterLastTurn.count(), 0u) << "the dealer's subscribers are reset";
    // A first play: the lesson, then its control into the duel.
    ASSERT_TRUE(click("PlayButton"));
    Frames(2);
    ASSERT_TRUE(click("HowToPlayOK"));
    // The lesson may need some frames to hand over to the duel, so the scene is polled for up to
    // 60.
    for (int f = 0; f < 60 && eng->activeScene().name != "GameLevel"; ++f) Frames(1);
    EXPECT_EQ(eng->activeScene().name, "GameLevel");
}
