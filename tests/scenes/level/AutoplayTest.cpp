/*
 * Plays the duel with an Autoplayer in place of a finger and judges the play mostly from the trace
 * it leaves. SetUp opens a trace file once the level is loaded, the test drives the engine by hand
 * or through RunAutoplay, and Trace() then closes the file and parses it into one JSON object per
 * line. The checks compare those events with the game's own state: rounds, lives, scores and the
 * stored table. The replay test reads no trace and counts tweens and subscribers instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "TestWorld.h"
#include "duel/InputsController.h"
#include "duel/TimeController.h"
#include "engine/storage/Settings.h"
#include "engine/tween/TweenService.h"
#include "framework/trace/RunTrace.h"
#include "scenes/GameScenes.h"
#include "scenes/autoplay/AutoplayRun.h"
#include "scenes/level/LevelAssets.h"

using namespace Velmora::Tsubaro;
using tsubaro::Autoplayer;

// Whole runs of the duel, played headless through the real touch path.
class Autoplay : public TestWorld {
protected:
    void SetUp() override {
        tsubaro::RegisterGameScenes(*eng);
        // The run's persistent objects, then straight into the duel.
        eng->LoadSceneImmediate(tsubaro::kBootScene);
        eng->LoadSceneImmediate("GameLevel");
        // Named after the running test, so that no two tests of this fixture write to the same
        // file.
        tracePath = testing::TempDir() + "/autoplay-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name() + ".jsonl";
        ASSERT_TRUE(Velmora_Utils::RunTrace::Open(tracePath));
    }
    void TearDown() override { Velmora_Utils::RunTrace::Close(); }
    // Closes the trace before reading it, so call this once, after the last frame the test wants
    // recorded. A line that is not valid JSON throws and fails the test.
    std::vector<nlohmann::json> Trace() {
        Velmora_Utils::RunTrace::Close();
        std::ifstream in(tracePath);
        std::vector<nlohmann::json> out;
        for (std::string l; std::getline(in, l);) out.push_back(nlohmann::json::parse(l));
        return out;
    }
    // Keeps the events in the order they were traced, which lets callers use back() for the latest
    // one.
    static std::vector<nlohmann::json> Of(const std::vector<nlohmann::json>& t, const char* ev) {
        std::vector<nlohmann::json> out;
        for (auto& j : t)
            if (j["ev"] == ev) out.push_back(j);
        return out;
    }
    std::string tracePath;
};

TEST_F(Autoplay, PerfectSurvivesSixtyTurnsAndWinsEveryCrazyTap) {
    Autoplayer perfect(*eng, Autoplayer::Mode::Perfect, 7);
    int frames = 0;
    // The counter must reach 61 for sixty turns to be complete. The frame limit, ten minutes of
    // steps, ends the loop if the player gets stuck, and the check on m_rounds below then fails.
    while (TimeController::m_rounds < 61 && frames++ < 60 * 60 * 10) {
        perfect.BeforeFrame();
        eng->Step(1.0f / 60);
    }
    auto t = Trace();
    EXPECT_GE(TimeController::m_rounds, 61);
    EXPECT_EQ(tsubaro::LevelAssets::Get().livesLeft.value, 3);
    EXPECT_TRUE(Of(t, "lives").empty());
    int crazy = 0;
    for (auto& r : Of(t, "result")) {
        EXPECT_TRUE(r["success"].get<bool>()) << r.dump();
        if (r["action"] == "CrazyTap") {
            ++crazy;
            // Crazy-tap results carry no bar value, unlike the timeouts of the idle run.
            EXPECT_FALSE(r.contains("bar"));
        }
    }
    EXPECT_EQ(crazy, 2) << "turns 25 and 50 are the crazy-tap turns";
    int lastTurns = 0;
    // Each true flag adds one, so the sum is the number of turns marked as last.
    for (auto& turn : Of(t, "turn")) lastTurns += turn["last"].get<bool>();
    EXPECT_EQ(lastTurns, 2);
}

TEST_F(Autoplay, IdleLosesThreeLivesToTimeoutsAndReachesGameOver) {
    tsubaro::AutoplayOptions o;
    o.mode = Autoplayer::Mode::Idle;
    auto runs = tsubaro::RunAutoplay(*eng, o);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].gameOver);
    EXPECT_EQ(runs[0].score, 0);
    auto t = Trace();
    auto results = Of(t, "result");
    ASSERT_EQ(results.size(), 3u);
    for (auto& r : results) {
        // Three lives and no input give exactly three results, all failures.
        EXPECT_FALSE(r["success"].get<bool>());
        EXPECT_LE(r["bar"].get<float>(), 0.0f) << "a timeout empties the bar";
    }
    auto lives = Of(t, "lives");
    ASSERT_EQ(lives.size(), 3u);
    EXPECT_EQ(lives.back()["lives"], 0);
    EXPECT_EQ(Of(t, "gameover").size(), 1u);
}

TEST_F(Autoplay, HumanScoreIsTheSumOfTheTracedIncrementsAndLandsInTheLocalTable) {
    tsubaro::AutoplayOptions o;
    o.mode = Autoplayer::Mode::Human;
    o.seed = 3;
    o.runs = 2;
    auto runs = tsubaro::RunAutoplay(*eng, o);
    ASSERT_EQ(runs.size(), 2u);
    auto t = Trace();
    // Increments belong to the run whose game over follows them.
    std::vector<int> sums(1, 0);
    // Each game over opens a new sum, so two runs leave three entries: the two totals and a
    // trailing zero that the loop below never reads.
    for (auto& j : t) {
        if (j["ev"] == "score") sums.back() += j["inc"].get<int>();
        if (j["ev"] == "gameover") sums.push_back(0);
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_TRUE(runs[i].gameOver);
        EXPECT_EQ(runs[i].score, sums[i]) << "run " << i + 1;
    }
    EXPECT_GT(runs[0].score + runs[1].score, 0) << "a human-like player wins some turns";
    // The local table: ten entries, best first, holding both runs' scores.
    auto& store = engine::Settings::Current();
    std::vector<int> table;
    for (int n = 1; n <= 10; ++n) {
        // An entry has its score before the first colon. The assertion must come before the
        // parsing, since stoi throws on text that does not start with a number.
        std::string v = store.GetString("LocalScore_" + std::to_string(n));
        ASSERT_NE(v.find(':'), std::string::npos) << v;
        table.push_back(std::stoi(v.substr(0, v.find(':'))));
    }
    // Walking the table backwards must give ascending scores, which is best first when read
    // forwards. Equal neighbours pass.
    EXPECT_TRUE(std::is_sorted(table.rbegin(), table.rend()));
    for (auto& r : runs) EXPECT_NE(std::find(table.begin(), table.end(), r.score), table.end());
}

TEST_F(Autoplay, AfterEveryStrikeTheNextActionWaitsForTheFailedOneToHide) {
    // A human-like player fails now and then; at no frame may two actions be shown, and every
    // deal after a failure comes once the failed action has shaken and hidden itself.
    Autoplayer human(*eng, Autoplayer::Mode::Human, 11);
    engine::GameObject* actions = nullptr;
    int frames = 0, failures = 0, shownAtOnceMax = 0;
    std::string failed;
    while (!human.gameOverShowing() && frames++ < 60 * 60 * 20) {
        human.BeforeFrame();
        eng->Step(1.0f / 60);
        if (!actions) actions = eng->Find("Actions");
        // The lookup is repeated until the object exists, then the pointer is kept, as the loop
        // stays within one level.
        if (!actions) continue;
        int shown = 0;
        for (auto* a : actions->children()) shown += a->activeSelf();
        shownAtOnceMax = std::max(shownAtOnceMax, shown);
    }
    auto t = Trace();
    // -1 means that no failure is waiting for its deal.
    std::int64_t failFrame = -1;
    for (auto& j : t) {
        if (j["ev"] == "result" && !j["success"].get<bool>()) {
            failFrame = j["frame"].get<std::int64_t>();
            ++failures;
        }
        // Measures only the first deal after a failure. At the fastest scale the shake takes 0.3 /
        // 1.6 = 0.1875 s, or 11.25 frames, so at least 11 must have passed.
        if (j["ev"] == "deal" && failFrame >= 0) {
            // The failure shake lasts 0.3 s divided by the time scale (at most 1.6 here).
            EXPECT_GE(j["frame"].get<std::int64_t>() - failFrame, 11) << j.dump();
            failFrame = -1;
        }
    }
    EXPECT_TRUE(human.gameOverShowing());
    EXPECT_EQ(failures, 3);
    EXPECT_EQ(shownAtOnceMax, 1);
}

TEST_F(Autoplay, ReplayTwiceLeavesNoLeftoverTweensOrSubscribers) {
    tsubaro::AutoplayOptions o;
    o.mode = Autoplayer::Mode::Idle;
    std::vector<std::size_t> tweens, subscribers;
    // Called three times: entry 0 is the untouched level, entries 1 and 2 follow the first and
    // second replay.
    auto countAtStart = [&] {
        // One frame into a fresh level.
        tweens.push_back(engine::Tweens().count());
        subscribers.push_back(InputsController::EnterLastTurn.count());
    };
    eng->StepFrames(2);
    countAtStart();
    for (int replay = 0; replay < 2; ++replay) {
        auto runs = tsubaro::RunAutoplay(*eng, o);
        ASSERT_TRUE(runs.at(0).gameOver);
        Autoplayer clicker(*eng, Autoplayer::Mode::Idle, 1);
        // The replay control may not take a press at once, so the press is retried for up to 200
        // steps.
        int waited = 0;
        while (!clicker.PressReplay() && waited++ < 200) eng->Step(1.0f / 60);
        // The same two frames as before the first count, so that all counts are taken at the same
        // point of the level's start.
        eng->StepFrames(2);
        EXPECT_EQ(eng->activeScene().name, "GameLevel");
        countAtStart();
    }
    EXPECT_EQ(tweens[1], tweens[0]);
    EXPECT_EQ(tweens[2], tweens[0]);
    EXPECT_EQ(subscribers[1], subscribers[0]);
    EXPECT_EQ(subscribers[2], subscribers[0]);
}
