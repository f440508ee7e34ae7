/*
 * Checks difficulty schedules, both as parsed JSON and as played by a TimeController. A turn test
 * hands a schedule to Run, whose single frame starts the controller at turn 1; each NextTurn then
 * advances or wraps the turn, picks the stage and draws a time scale. Turn, round, scale,
 * last-turn flag and restart count are static, so they outlive a controller and tests set them
 * directly to reach a given turn.
 */
#include <gtest/gtest.h>

#include <set>

#include "DuelFixture.h"
#include "duel/TimeController.h"
#include "engine/audio/AudioEventEmitter.h"
#include "engine/ui/Text.h"
#include "framework/audio/AudioManagerBuilder.h"
#include "framework/audio/EventPaths.h"

using namespace Velmora::Tsubaro;
using engine::LogLevel;

namespace {

// Nothing is validated here, so a test can also build a broken schedule and see how the controller
// takes it.
TimeScaleChanges Schedule(std::int32_t limit, std::vector<TimeScaleChange> changes) {
    TimeScaleChanges s;
    s.m_turnsLimit = limit;
    s.m_changes = std::move(changes);
    return s;
}

// The controller keeps a pointer to m_schedule, which is why Build copies its argument there:
// callers pass temporaries. A second Run in one test adds another controller, moves tc to it and
// overwrites the schedule both point to. The block probability starts at -7, outside the valid 0
// to 100, so a value written by the controller stands out.
class TurnWorld : public DuelFixture {
protected:
    TimeController* Build(const TimeScaleChanges& schedule) {
        m_schedule = schedule;
        engine::Engine::BuildScope scope(*eng);
        auto* o = Make("TimeController");
        tc = o->AddComponent<TimeController>();
        tc->m_timeScaleChanges = &m_schedule;
        tc->m_onTimeScaleChanged = Event("timeScaleChanged");
        tc->m_currentBlockProbability = &blockProbability;
        tc->m_roundsText = Make("Rounds")->AddComponent<engine::Text>();
        tc->m_ostEvent = Velmora_Utils::AudioManagement::EventPaths::Soundtrack;
        return tc;
    }
    // Starts the controller on its first frame.
    TimeController* Run(const TimeScaleChanges& schedule) {
        Build(schedule);
        Frames(1);
        return tc;
    }
    // Gives -1 when the emitter has no such parameter, which differs from the 0 and 1 the tests
    // expect. The emitter must exist, so check it for null first.
    float Param(const char* name) const {
        for (auto& p : tc->ostEmitter()->m_params)
            if (p.name == name) return p.value;
        return -1;
    }

    TimeController* tc = nullptr;
    Velmora_Utils::Variables::FloatVariable blockProbability{-7};
    TimeScaleChanges m_schedule;
};

}  // namespace

TEST(TimeScaleChangesLoad, ReportsEveryBrokenInvariantNamingTheEntry) {
    struct Case {
        const char* name;
        const char* json;
        std::vector<std::string> problems;
    };
    // Entry and scale numbers in the messages count from 0. Both ends of a range are accepted: a
    // scale of 10 and a block chance of 100 raise no problem. 1e39 does not fit a float, so it is
    // reported as inf, while 1e30 fits and fails only the range check.
    const Case cases[] = {
        {"valid, equal turns allowed",
         R"({"m_turnsLimit": 10, "m_changes": [{"m_turn": 1, "m_blockProbability": 5,
             "m_timeScales": [1, 1.2]}, {"m_turn": 1, "m_timeScales": [1.4]}]})",
         {}},
        {"no entries",
         R"({"m_turnsLimit": 25, "m_changes": []})",
         {"Difficulty schedule has no entries"}},
        {"an entry without time scales",
         R"({"m_changes": [{"m_turn": 1, "m_timeScales": [1]}, {"m_turn": 5, "m_timeScales": []}]})",
         {"Difficulty schedule entry 1 (turn 5) has no time scales"}},
        {"entries not ascending",
         R"({"m_changes": [{"m_turn": 10, "m_timeScales": [1]}, {"m_turn": 4, "m_timeScales": [1]}]})",
         {"Difficulty schedule entry 1 (turn 4) comes after entry 0 (turn 10): entries must ascend "
          "by turn"}},
        {"not JSON", "{turns", {"Difficulty schedule is not a JSON object"}},
        {"time scales of zero, below zero, too small and too large",
         R"({"m_changes": [{"m_turn": 1, "m_timeScales": [0, -1, 0.05, 1e30, 1e39, 10]}]})",
         {"Difficulty schedule entry 0 (turn 1) time scale 0 is 0: time scales run from 0.1 to 10",
          "Difficulty schedule entry 0 (turn 1) time scale 1 is -1: time scales run from 0.1 to "
          "10",
          "Difficulty schedule entry 0 (turn 1) time scale 2 is 0.05: time scales run from 0.1 to "
          "10",
          "Difficulty schedule entry 0 (turn 1) time scale 3 is 1e+30: time scales run from 0.1 to "
          "10",
          "Difficulty schedule entry 0 (turn 1) time scale 4 is inf: time scales run from 0.1 to "
          "10"}},
        {"block chances outside a percentage",
         R"({"m_changes": [{"m_turn": 1, "m_blockProbability": -0.5, "m_timeScales": [1]},
             {"m_turn": 2, "m_blockProbability": 100, "m_timeScales": [1]},
             {"m_turn": 3, "m_blockProbability": 100.5, "m_timeScales": [1]}]})",
         {"Difficulty schedule entry 0 (turn 1) block chance is -0.5: it is a percentage from 0 "
          "to 100",
          "Difficulty schedule entry 2 (turn 3) block chance is 100.5: it is a percentage from 0 "
          "to 100"}},
        {"a turn that is not a whole number",
         R"({"m_changes": [{"m_turn": 1.5, "m_timeScales": [1]}]})",
         {"Difficulty schedule entry 0 cannot be read: m_turn is not a whole number"}},
        {"a turn past 32 bits",
         R"({"m_changes": [{"m_turn": 1, "m_timeScales": [1]},
             {"m_turn": 3000000000, "m_timeScales": [1]}]})",
         {"Difficulty schedule entry 1 cannot be read: m_turn is out of range"}},
        {"a turns limit of text",
         R"({"m_turnsLimit": "25", "m_changes": [{"m_turn": 1, "m_timeScales": [1]}]})",
         {"Difficulty schedule m_turnsLimit is not a whole number"}},
        {"a time scale of text",
         R"({"m_changes": [{"m_turn": 1, "m_timeScales": [1, "fast"]}]})",
         {"Difficulty schedule entry 0 cannot be read: a time scale is not a number"}},
        {"changes that are not a list",
         R"({"m_changes": 3})",
         {"Difficulty schedule entry 0 cannot be read: m_changes is not a list"}},
    };
    for (const Case& c : cases) {
        ScheduleLoad load = ParseTimeScaleChanges(c.json);
        // The whole list is compared, so an extra problem or a changed order fails as well.
        EXPECT_EQ(load.problems, c.problems) << c.name;
        EXPECT_EQ(load.ok(), c.problems.empty()) << c.name;
    }
    // A broken schedule still opens with what it holds, for the editor.
    ScheduleLoad broken = ParseTimeScaleChanges(cases[2].json);
    // Row 2 is the entry without time scales; a row inserted above it would shift this index. Its
    // JSON gives no turns limit, so the 25 checked below is the default.
    ASSERT_EQ(broken.asset.m_changes.size(), 2u);
    EXPECT_EQ(broken.asset.m_changes[1].m_turn, 5);
    EXPECT_EQ(broken.asset.m_turnsLimit, 25);
}

TEST(TimeScaleChangesLoad, TheGameScheduleIsValidAndRoundTrips) {
    engine::Assets::Clear();
    const ScheduleLoad& game = TimeScaleChanges::Game();
    EXPECT_TRUE(game.ok()) << (game.problems.empty() ? "" : game.problems[0]);
    EXPECT_EQ(&game, &TimeScaleChanges::Game());  // loaded once, shared
    // The turn wraps after the last entry, so that entry's turn is the last one played in a pass.
    // The remainder needs a limit other than 0.
    EXPECT_EQ(game.asset.m_changes.back().m_turn % game.asset.m_turnsLimit, 0)
        << "the cycle ends on its crazy-tap turn";
    ScheduleLoad again = ParseTimeScaleChanges(game.asset.ToJson());
    ASSERT_TRUE(again.ok());
    ASSERT_EQ(again.asset.m_changes.size(), game.asset.m_changes.size());
    // The scales are compared for exact equality, so ToJson must write enough digits to restore
    // each float.
    for (std::size_t i = 0; i < again.asset.m_changes.size(); ++i)
        EXPECT_EQ(again.asset.m_changes[i].m_timeScales, game.asset.m_changes[i].m_timeScales);
    const ScheduleLoad missing = LoadTimeScaleChanges("/nonexistent/schedule.json");
    ASSERT_EQ(missing.problems.size(), 1u);
    EXPECT_EQ(missing.problems[0],
              "Difficulty schedule /nonexistent/schedule.json: cannot be opened: No such file or "
              "directory");
    engine::Assets::Clear();
}

TEST_F(TurnWorld, StartTakesTheScheduleLimitAndResetsTheLevelButNotTheRestarts) {
    TimeController::m_turn = 9;
    TimeController::m_rounds = 30;
    TimeController::m_isLastTurn = true;
    TimeController::m_timeScale = 1.4f;
    TimeController::m_timesTurnsRestarted = 3;
    blockProbability.value = 40;  // what the last stage of the previous run left
    // The second stage has the same 40 that was left over, so only a value taken from the first
    // stage can give the 3 expected below.
    Run(Schedule(7, {{1, 3, {1.2f}}, {5, 40, {1.4f}}}));
    EXPECT_EQ(tc->m_turnsLimit, 7);
    EXPECT_EQ(TimeController::m_turn, 1);
    EXPECT_EQ(TimeController::m_rounds, 1);
    EXPECT_FALSE(TimeController::m_isLastTurn);
    EXPECT_EQ(TimeController::m_timeScale, 1);
    EXPECT_EQ(TimeController::m_timesTurnsRestarted, 3);
    EXPECT_EQ(blockProbability.value, 3) << "the first samurai blocks as the first stage says";
    EXPECT_EQ(Raised("timeScaleChanged"), 0) << "no turn is evaluated at start";
}

TEST_F(TurnWorld, OneEntryOfOneScaleWrapsEveryTurn) {
    // The last entry is at turn 1, so stepping to turn 2 passes it and wraps to 1 each time.
    // Rounds are not wrapped: they start at 1 and reach 6 after five calls. A lone scale is still
    // used, although the last of several is not.
    Run(Schedule(25, {{1, 0, {1.2f}}}));
    for (int i = 1; i <= 5; ++i) {
        tc->NextTurn();
        EXPECT_EQ(TimeController::m_turn, 1);
        EXPECT_EQ(TimeController::m_timesTurnsRestarted, i);
        EXPECT_EQ(TimeController::m_timeScale, 1.2f);
        EXPECT_FALSE(TimeController::m_isLastTurn);
        EXPECT_EQ(TimeController::m_rounds, i + 1);
    }
    EXPECT_EQ(tc->m_roundsText->text(), "Round 6");
    EXPECT_EQ(Raised("timeScaleChanged"), 5);
    EXPECT_EQ(blockProbability.value, 0);
}

TEST_F(TurnWorld, TheLastTimeScaleOfAnEntryIsNeverDrawn) {
    // Limit 0 keeps last turns, and with them the 1.6 cap, out of the way. The second entry at
    // turn 1000 lies beyond the 300 calls, so the first stage applies throughout and nothing
    // wraps.
    Run(Schedule(0, {{1, 0, {1.0f, 1.5f, 2.0f}}, {1000, 0, {9}}}));
    std::set<float> drawn;
    for (int i = 0; i < 300; ++i) {
        tc->NextTurn();
        drawn.insert(TimeController::m_timeScale);
    }
    EXPECT_EQ(drawn, (std::set<float>{1.0f, 1.5f}));
}

TEST_F(TurnWorld, ALastTurnCapsTheTimeScaleAt1_6) {
    struct Case {
        float drawn, expected;
    };
    for (Case c : {Case{2.0f, 1.6f}, Case{1.2f, 1.2f}, Case{1.6f, 1.6f}}) {
        TimeController::m_turn = 1;
        // Limit -1 makes turn 2 a last turn, and the entry at 100 keeps it from wrapping. The cap
        // only lowers: 2.0 becomes 1.6, while 1.2 stays.
        Run(Schedule(-1, {{1, 0, {c.drawn}}, {100, 0, {c.drawn}}}));
        tc->NextTurn();
        EXPECT_TRUE(TimeController::m_isLastTurn);
        EXPECT_EQ(TimeController::m_timeScale, c.expected) << c.drawn;
    }
    // An ordinary turn keeps a fast draw.
    Run(Schedule(0, {{1, 0, {2.0f}}, {100, 0, {2.0f}}}));
    tc->NextTurn();
    EXPECT_EQ(TimeController::m_timeScale, 2.0f);
}

TEST_F(TurnWorld, TheStageIsTheLastEntryNotAfterTheTurn) {
    Run(Schedule(0, {{5, 11, {1.1f}}, {10, 22, {1.3f}}, {40, 33, {1.5f}}}));
    struct Case {
        int turn;
        float block, scale;
    };
    // Turn 3 comes before the first entry and still gets that entry's stage. Turn 40 is the last
    // entry's own turn, so it is played rather than wrapped.
    for (Case c : {Case{3, 11, 1.1f}, Case{5, 11, 1.1f}, Case{7, 11, 1.1f}, Case{10, 22, 1.3f},
                   Case{39, 22, 1.3f}, Case{40, 33, 1.5f}}) {
        // NextTurn advances before it evaluates, so the turn is set one short.
        TimeController::m_turn = c.turn - 1;
        tc->NextTurn();
        EXPECT_EQ(TimeController::m_turn, c.turn);
        EXPECT_EQ(blockProbability.value, c.block) << c.turn;
        EXPECT_EQ(TimeController::m_timeScale, c.scale) << c.turn;
    }
}

TEST_F(TurnWorld, TurnsLimitDecidesTheLastTurns) {
    struct Case {
        const char* name;
        int limit, lastEntry;
        std::vector<int> lastTurns;  // within one pass, turns 1 to lastEntry
    };
    // A last turn is one that the limit divides, whatever the limit's sign: 20 leaves no remainder
    // with 10 or -10. With a schedule of 8 the turn wraps before it can reach 10, so none occurs.
    const Case cases[] = {
        {"limit 0: none", 0, 12, {}},
        {"limit -1: every turn", -1, 4, {1, 2, 3, 4}},
        {"limit 10, schedule of 25", 10, 25, {10, 20}},
        {"limit 10, schedule of 8", 10, 8, {}},
        {"limit -10 counts as 10", -10, 25, {10, 20}},
    };
    for (const Case& c : cases) {
        TimeController::m_turn = 1;
        Run(Schedule(c.limit, {{1, 0, {1, 1.2f}}, {c.lastEntry, 0, {1, 1.2f}}}));
        std::vector<int> last;
        // Start leaves the turn at 1, so the first NextTurn would give 2. Going back to 0 brings
        // turn 1 into the pass too.
        TimeController::m_turn = 0;
        for (int turn = 1; turn <= c.lastEntry; ++turn) {
            tc->NextTurn();
            if (TimeController::m_isLastTurn) last.push_back(TimeController::m_turn);
        }
        EXPECT_EQ(last, c.lastTurns) << c.name;
        // The restart count carries over from one case to the next, so only its increase is
        // compared.
        const int restarts = TimeController::m_timesTurnsRestarted;
        tc->NextTurn();
        EXPECT_EQ(TimeController::m_turn, 1) << c.name << ": wraps after the last entry";
        EXPECT_EQ(TimeController::m_timesTurnsRestarted, restarts + 1) << c.name;
    }
}

TEST_F(TurnWorld, ALastTurnSwitchesTheSoundtrackToItsBonusSection) {
    // The audio manager has to exist before Run, since the controller gets its soundtrack emitter
    // when it starts; without a manager ostEmitter() stays null.
    Velmora_Utils::AudioManagement::BuildGameAudioManager(*eng);
    Run(Schedule(2, {{1, 0, {1, 1.2f}}, {4, 0, {1, 1.2f}}}));
    ASSERT_NE(tc->ostEmitter(), nullptr);
    tc->NextTurn();  // turn 2
    EXPECT_EQ(Param("bonus tap"), 1);
    EXPECT_EQ(Param("bonus end"), 0);
    // Without a soundtrack the turn is evaluated all the same.
    Velmora_Utils::AudioManagement::AudioManager::Instance = nullptr;
    Run(Schedule(2, {{1, 0, {1, 1.2f}}, {4, 0, {1, 1.2f}}}));
    EXPECT_EQ(tc->ostEmitter(), nullptr);
    TimeController::m_turn = 1;
    tc->NextTurn();
    EXPECT_TRUE(TimeController::m_isLastTurn);
}

TEST_F(TurnWorld, NinjaFailEndsALastTurnOnly) {
    Run(Schedule(2, {{1, 0, {1, 1.2f}}, {4, 0, {1, 1.2f}}}));
    tc->NextTurn();
    ASSERT_TRUE(TimeController::m_isLastTurn);
    // Turn 2 is divisible by the limit of 2, so there is a flag to clear. Turn 3 is not, and the
    // second call leaves its flag false.
    tc->OnNinjaFail();
    EXPECT_FALSE(TimeController::m_isLastTurn);
    tc->NextTurn();
    tc->OnNinjaFail();
    EXPECT_FALSE(TimeController::m_isLastTurn);
}

TEST_F(TurnWorld, ABrokenScheduleIsReportedAndNoTurnIsEvaluated) {
    // The first entry alone could serve turn 2, yet one bad entry disables the whole schedule: the
    // scale stays at its starting 1 and no event is raised.
    Run(Schedule(25, {{1, 0, {1.1f}}, {5, 0, {}}}));
    EXPECT_TRUE(
        log.Contains("Difficulty schedule entry 1 (turn 5) has no time scales", LogLevel::Error));
    EXPECT_FALSE(tc->scheduleReady());
    tc->NextTurn();
    EXPECT_EQ(TimeController::m_timeScale, 1);
    EXPECT_EQ(Raised("timeScaleChanged"), 0);
}

TEST_F(TurnWorld, TurnAndVelocityTextsShowTheState) {
    // The last scale of an entry is not drawn, so 1.25 is certain and the 9 is there only to be
    // left out.
    Run(Schedule(0, {{1, 0, {1.25f, 9}}, {10, 0, {1.25f, 9}}}));
    auto* turnText = Make("Turn")->AddComponent<engine::Text>();
    auto* turn = turnText->gameObject().AddComponent<Turn>();
    auto* speedText = Make("Velocity")->AddComponent<engine::Text>();
    auto* speed = speedText->gameObject().AddComponent<Velocity>();
    Frames(1);
    EXPECT_EQ(turnText->text(), "Turn: 1");
    EXPECT_EQ(speedText->text(), "Time Scale: 1");
    tc->NextTurn();
    tc->NextTurn();
    turn->SetTurn();
    speed->SetVelocity();
    EXPECT_EQ(turnText->text(), "Turn: 3");
    EXPECT_EQ(speedText->text(), "Time Scale: 1.25");
}
