/*
 * Checks what leaving a finished level clears away and what it keeps, and how the static's fade-in
 * announces the game-over menu. The fixture registers two scenes that count their loads and enters
 * the level at once. A switch asked for through the menu component takes place only when a frame
 * runs, so the tests look at tweens, subscribers and sounds right after the call and at the load
 * counts after the frame.
 */
#include <gtest/gtest.h>

#include "FighterWorld.h"
#include "duel/InputsController.h"
#include "engine/tween/TweenService.h"
#include "engine/ui/Image.h"
#include "fighters/GameOverLogics.h"
#include "fighters/TVNoiseBehaviour.h"

using namespace fightertest;
using Velmora::Tsubaro::GameOverLogics;
using Velmora::Tsubaro::InputsController;
using Velmora::Tsubaro::TVNoiseBehaviour;
using Velmora_Utils::AudioManagement::AudioManager;

namespace {

// A level subscribes to the last-turn notification and leaves a tween running on an object
// that outlives it, as a careless effect would.
class GameOverTest : public FighterWorld {
protected:
    // This class's members are destroyed before the base destructor runs, so the reset there would
    // come too late for appear.
    ~GameOverTest() override { eng.reset(); }  // the engine goes before the events it points at
    GameOverTest() {
        keeper = Make("keeper");
        engine::DontDestroyOnLoad(keeper);
        eng->RegisterScene("GameLevel", [this](engine::Engine&) {
            ++levels;
            engine::GameObject* o = Make("GameOver");
            // Overwritten by each load, so the second replay calls the new level's component and
            // not the one that went with the old scene.
            menu = o->AddComponent<GameOverLogics>();
            InputsController::EnterLastTurn.Subscribe(menu, [] {});
            // Its target survives the switch, so the tween cannot end merely because its object
            // was destroyed.
            engine::Tweens().MoveX(keeper, 5, 100);
        });
        eng->RegisterScene("MainMenu", [this](engine::Engine&) { ++menus; });
        eng->LoadSceneImmediate("GameLevel");
    }

    GameEvent appear;
    engine::GameObject* keeper = nullptr;
    GameOverLogics* menu = nullptr;
    int levels = 0, menus = 0;
};

}  // namespace

TEST_F(GameOverTest, ReplayTwiceLeavesNoTweenAndNoSubscriberBehind) {
    AudioManager::Instance->StopEvent(Paths::MainTrack);
    Frames(600);  // past any fade-out
    ASSERT_FALSE(MainTrack()->IsPlaying());
    AudioManager::Instance->PlayEvent(Paths::TvStatic);
    // The fixture's own load already made levels 1, so the first pass reads 1 before the switch
    // and 2 after it.
    for (int replay = 1; replay <= 2; ++replay) {
        SCOPED_TRACE(replay);
        ClearHeard();
        menu->ReloadGameLevel();
        EXPECT_EQ(engine::Tweens().count(), 0u);
        EXPECT_EQ(InputsController::EnterLastTurn.count(), 0u);
        EXPECT_EQ(levels, replay);  // the switch waits for the end of the frame
        // The first replay silences the static; by the second there is nothing playing to stop.
        EXPECT_EQ(rec().Count("stop " + std::string(Paths::TvStatic)), replay == 1 ? 1 : 0);
        EXPECT_EQ(Param(MainTrack(), "play"), 1);
        EXPECT_EQ(Heard(Paths::MainTrack), replay == 1 ? 1 : 0);  // started once, then kept
        Frames(1);
        EXPECT_EQ(levels, replay + 1);
        EXPECT_EQ(engine::Tweens().count(), 1u);  // only the new level's own
        EXPECT_EQ(InputsController::EnterLastTurn.count(), 1u);
    }
}

TEST_F(GameOverTest, MainMenuKeepsTweensAndTheMainTrack) {
    AudioManager::Instance->PlayEvent(Paths::TvStatic);
    ClearHeard();
    menu->GoToMainMenu();
    EXPECT_EQ(engine::Tweens().count(), 1u);
    EXPECT_EQ(InputsController::EnterLastTurn.count(), 0u);
    EXPECT_EQ(rec().Count("stop " + std::string(Paths::TvStatic)), 1);
    // Param answers -1 when the emitter holds no such parameter.
    EXPECT_EQ(Param(MainTrack(), "play"), -1);
    EXPECT_EQ(Heard(Paths::MainTrack), 0);
    Frames(1);
    EXPECT_EQ(menus, 1);
}

TEST_F(GameOverTest, StaticFadesInThenRaisesTheMenuEvent) {
    struct Case {
        float time;
        int framesBefore;
    };
    Listen(appear, "menu");
    // With a time of zero the event still must not be raised inside the call itself. For 0.5 s, 29
    // frames are 0.483 s, just short of the end, and two more pass it.
    for (Case c : {Case{0, 0}, Case{0.5f, 29}}) {
        SCOPED_TRACE(c.time);
        engine::Image* image;
        TVNoiseBehaviour* noise;
        {
            engine::Engine::BuildScope build(*eng);
            engine::GameObject* o = Make("static");
            image = o->AddComponent<engine::Image>();
            image->color = {1, 1, 1, 0};
            noise = o->AddComponent<TVNoiseBehaviour>();
            noise->m_onAppearGameOverMenu = &appear;
        }
        Frames(1);
        // Both cases share one listener and one journal, so the first case's line must go before
        // the second is counted.
        j.lines.clear();
        noise->SetAlphaIn(c.time);
        Frames(c.framesBefore);
        EXPECT_EQ(j.Count("menu"), 0);
        if (c.time > 0) {
            EXPECT_GT(image->color.a, 0.9f);
        }
        Frames(2);
        EXPECT_EQ(j.Count("menu"), 1);
        EXPECT_EQ(image->color, engine::Color::white());
    }
}
