/*
 * Checks how scenes follow one another, first with a lone splash in front of an empty menu, then
 * with the game's own scenes from boot through several duels. The splash tests vary when
 * permission to activate arrives relative to the load. The game tests read the order of scenes
 * back from a trace file, and compare counts of live tweens, routines and listeners between menu
 * visits to show that a duel cleans up after itself.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "TestWorld.h"
#include "duel/InputsController.h"
#include "engine/tween/TweenService.h"
#include "framework/trace/RunTrace.h"
#include "frontend/PresentationScreenBehaviour.h"
#include "scenes/GameScenes.h"
#include "scenes/autoplay/AutoplayRun.h"
#include "scenes/level/LevelAssets.h"

using Velmora::Tsubaro::PresentationScreenBehaviour;

namespace {

// A splash of its own and a menu that only counts its loads.
class Splash : public TestWorld {
protected:
    // The builder hands the component to the test through splash, so the pointer is good only
    // while the Splash scene is loaded.
    void SetUp() override {
        eng->RegisterScene("Splash", [this](engine::Engine& e) {
            splash = e.CreateObject("Splash")->AddComponent<PresentationScreenBehaviour>();
        });
        // Runs when the menu is really entered, not when its load begins, so menus stays 0 while
        // the activation is held back.
        eng->RegisterScene("MainMenu", [this](engine::Engine&) { ++menus; });
        eng->LoadSceneImmediate("Splash");
    }
    PresentationScreenBehaviour* splash = nullptr;
    int menus = 0;
};

}  // namespace

TEST_F(Splash, TheMenuWaitsForPermissionHoweverLongItsLoadIsDone) {
    Frames(120);
    EXPECT_EQ(menus, 0);
    ASSERT_NE(splash->m_loadingOperation, nullptr);
    // A load that may not activate yet stops at 0.9. The rest comes with the activation.
    EXPECT_FLOAT_EQ(splash->m_loadingOperation->progress, 0.9f);
    splash->AllowSceneActivation();
    Frames(1);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(eng->activeScene().name, "MainMenu");
}

TEST_F(Splash, PermissionBeforeTheLoadIsDoneStillLetsTheMenuInWhenItIs) {
    Frames(1);  // the load has begun
    // Makes sure the permission below really comes before the end of the load. Otherwise this
    // would repeat the previous test.
    ASSERT_LT(splash->m_loadingOperation->progress, 0.9f);
    splash->AllowSceneActivation();
    // Permission alone enters nothing. The scene changes in a later frame.
    EXPECT_EQ(menus, 0);
    Frames(5);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(eng->activeScene().name, "MainMenu");
}

TEST_F(Splash, PermissionBeforeTheSplashStartedIsKept) {
    // No frame has run yet, so the permission has to be remembered until the load exists.
    splash->AllowSceneActivation();
    Frames(6);
    EXPECT_EQ(menus, 1);
}

namespace {

// The game from its first scene, with the run trace on.
class GameFlow : public TestWorld {
protected:
    void SetUp() override {
        tsubaro::RegisterGameScenes(*eng);
        // The test's name in the path keeps the traces of different tests apart.
        tracePath = testing::TempDir() + "/scene-flow-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name() + ".jsonl";
        // Opened before the boot scene is loaded, or "Boot" would be absent from the trace.
        ASSERT_TRUE(Velmora_Utils::RunTrace::Open(tracePath));
        eng->LoadSceneImmediate(tsubaro::kBootScene);
    }
    void TearDown() override { Velmora_Utils::RunTrace::Close(); }
    // Closes the trace first so that its last lines are in the file, then picks the names from the
    // "scene" events, one JSON object per line. Nothing is traced after this, so call it at the
    // end of a test.
    std::vector<std::string> Scenes() {
        Velmora_Utils::RunTrace::Close();
        std::ifstream in(tracePath);
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);) {
            auto j = nlohmann::json::parse(l);
            if (j["ev"] == "scene") out.push_back(j["name"]);
        }
        return out;
    }
    std::string tracePath;
};

// A snapshot of what could pile up from duel to duel. The stream operator below lets a failed
// comparison print the numbers by name.
struct Counts {
    std::size_t tweens, routines, listeners, lastTurn;
    bool operator==(const Counts&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Counts& c) {
    return os << "tweens " << c.tweens << ", routines " << c.routines << ", listeners "
              << c.listeners << ", last-turn subscribers " << c.lastTurn;
}

}  // namespace

TEST_F(GameFlow, TheSplashShowsItsAnimationThenTheMenuComes) {
    // 60 frames are 1 s, with the splash still up. 100 frames, about 1.7 s, must be enough to
    // reach the menu.
    Frames(60);
    EXPECT_EQ(eng->activeScene().name, "Splash");
    Frames(40);
    EXPECT_EQ(eng->activeScene().name, "MainMenu");
    for (auto& e : log.entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
    EXPECT_EQ(Scenes(), (std::vector<std::string>{"Boot", "Splash", "MainMenu"}));
}

TEST_F(GameFlow, ThreeDuelsThroughTheMenuAndBackLeaveNothingBehind) {
    using Velmora::Tsubaro::InputsController;
    tsubaro::AutoplayOptions o;
    o.mode = tsubaro::Autoplayer::Mode::Idle;
    o.runs = 3;
    o.returnToMenu = true;
    tsubaro::LevelAssets& a = tsubaro::LevelAssets::Get();
    std::vector<Counts> visits;
    auto count = [&] {
        std::size_t listeners = 0;
        for (auto* ev : {&a.prepareQTE, &a.actionSucceeded, &a.actionFailed, &a.timeScaleChanged,
                         &a.pointerReleased, &a.samuraiHit, &a.samuraiEndure, &a.crazyTapHit,
                         &a.ninjaHit, &a.samuraiForceEndure, &a.continueDuel, &a.gameOver,
                         &a.lastLife, &a.lastLifeTo2, &a.ninjaDeath, &a.appearGameOverMenu})
            listeners += ev->eventListeners.size();
        visits.push_back({engine::Tweens().count(), eng->routines().count(), listeners,
                          InputsController::EnterLastTurn.count()});
    };
    // The callback takes a snapshot at each arrival in the menu: once from the splash and once
    // after each of the 3 duels, hence 4.
    auto runs = tsubaro::RunAutoplay(*eng, o, {}, count);
    ASSERT_EQ(runs.size(), 3u);
    for (auto& r : runs) EXPECT_TRUE(r.gameOver);
    ASSERT_EQ(visits.size(), 4u) << "the menu from the splash and after each duel";
    // The first visit comes before any duel and serves as the baseline, so tweens and routines of
    // the menu's own do not count as leaks.
    for (std::size_t i = 1; i < visits.size(); ++i)
        EXPECT_EQ(visits[i], visits[0]) << "visit " << i;
    EXPECT_EQ(visits[0].listeners, 0u) << "the duel's listeners went with it";
    EXPECT_EQ(eng->activeScene().name, "MainMenu");
    EXPECT_EQ(Scenes(),
              (std::vector<std::string>{"Boot", "Splash", "MainMenu", "GameLevel", "MainMenu",
                                        "GameLevel", "MainMenu", "GameLevel", "MainMenu"}));
}
