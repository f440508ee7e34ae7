/*
 * Checks how won turns become points on screen and how a finished run enters a ten-entry table
 * kept in the settings store. The fixture wires a ScoreController, its increment label and plain
 * variables together, and Start runs the frame in which missing table entries are filled. Tests
 * then call IncreaseScore and watch the label, or seed the store, call RegisterScore and read the
 * table back. Some open the same settings file a second time to see what has reached the disk when
 * a write fails or another instance holds the store. The last tests cover the summary texts and
 * the parsing of single entries.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestWorld.h"
#include "duel/TimeController.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Text.h"
#include "fighters/LocalScores.h"
#include "fighters/ScoreController.h"
#include "fighters/ScoreIncrementDisplayer.h"
#include "fighters/SetStatsSummary.h"

using Velmora::Tsubaro::ScoreController;
using Velmora::Tsubaro::ScoreIncrementDisplayer;
using Velmora::Tsubaro::SetStatsSummary;
using Velmora::Tsubaro::TimeController;
namespace LocalScores = Velmora::Tsubaro::LocalScores;

namespace {

class ScoreTest : public TestWorld {
protected:
    // The components point at the variables below, which are destroyed before the base class part
    // holding eng, so the engine has to go first.
    ~ScoreTest() override { eng.reset(); }

    // Call this after seeding the store when a test needs its own entries, since the first frame
    // fills whatever is missing. The inner block closes the build scope before that frame runs.
    ScoreController* Start() {
        {
            engine::Engine::BuildScope build(*eng);
            scoreText = Make("score")->AddComponent<engine::Text>();
            engine::GameObject* label = Make("label");
            label->SetActive(false);
            labelText = label->AddComponent<engine::Text>();
            display = label->AddComponent<ScoreIncrementDisplayer>();
            display->m_currentScore = &score;
            display->m_scoreText = scoreText;
            display->m_fullHealthBonus = badge = Make("badge");
            badge->SetActive(false);
            controller = Make("ScoreController")->AddComponent<ScoreController>();
            controller->m_currentBarState = &bar;
            controller->m_currentAction = &action;
            controller->m_currentScore = &score;
            controller->m_currentLives = &lives;
            controller->m_thisSeasonNumber = &thisSeason;
            controller->m_currentSeasonNumber = &currentSeason;
            controller->m_incrementDisplayer = display;
        }
        Frames(1);
        return controller;
    }
    engine::Settings& store() { return eng->settings(); }
    // The space after the key keeps LocalScore_1 from matching a warning about LocalScore_10.
    bool Warned(const std::string& key) const {
        for (auto& e : log.entries())
            if (e.level == engine::LogLevel::Warning && e.text.find(key + " ") != std::string::npos)
                return true;
        return false;
    }
    // Table positions count from 1 while the vector counts from 0, so entries[0] is stored under
    // LocalScore_1.
    void StoreTable(const std::vector<std::string>& entries) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            store().SetString(LocalScores::Key(static_cast<int>(i) + 1), entries[i]);
    }
    std::vector<std::string> Table() {
        std::vector<std::string> out;
        for (int n = 1; n <= 10; ++n) out.push_back(store().GetString(LocalScores::Key(n)));
        return out;
    }
    // Builds entries in the stored form, for example 500 with season 2 becomes "500:2".
    static std::vector<std::string> Tagged(std::vector<int> scores, const std::string& season) {
        std::vector<std::string> out;
        for (int s : scores) out.push_back(std::to_string(s) + ":" + season);
        return out;
    }

    Velmora_Utils::Variables::FloatVariable bar;
    Velmora_Utils::Variables::StringVariable action;
    Velmora_Utils::Variables::IntVariable score, lives;
    // The two seasons differ on purpose, so a tag tells which variable it came from: filling
    // missing entries uses "3", registering a run uses "4".
    Velmora_Utils::Variables::StringVariable thisSeason{"4"}, currentSeason{"3"};
    engine::Text *scoreText = nullptr, *labelText = nullptr;
    engine::GameObject* badge = nullptr;
    ScoreIncrementDisplayer* display = nullptr;
    ScoreController* controller = nullptr;
};

}  // namespace

TEST_F(ScoreTest, WonTurnPoints) {
    struct Case {
        const char* action;
        float bar;
        bool last;
        int lives, points;
        const char* label;
        bool badge;
    };
    Start();
    // An empty, slightly negative or barely filled bar still earns 2 points. Lives matter on the
    // last turn: with 3 the score grows by 100 while the label still reads +75 and the badge
    // stands for the other 25; with 2 it grows by 75 and no badge appears.
    for (Case c : {Case{"UpLeft", 0.4f, false, 3, 9, "+9 !", false},
                   {"Tap", 0.001f, false, 3, 2, "+2 !", false},
                   {"TapDouble", 1, false, 1, 16, "+16 !", false},
                   {"Down", 0, false, 3, 2, "+2 !", false},
                   {"Right", -0.05f, false, 3, 2, "+2 !", false},
                   {"DownRight", 0.5f, false, 3, 11, "+11 !", false},
                   {"Tap", 0.2f, true, 3, 100, "+75 !", true},
                   {"Tap", 0.2f, true, 2, 75, "+75 !", false}}) {
        SCOPED_TRACE(::testing::Message() << c.action << " " << c.bar << " last " << c.last);
        // Starting from 1000 shows that the points are added to the score and do not replace it.
        score.value = 1000;
        action.value = c.action;
        bar.value = c.bar;
        lives.value = c.lives;
        TimeController::m_isLastTurn = c.last;
        controller->IncreaseScore();
        EXPECT_EQ(score.value, 1000 + c.points);
        EXPECT_EQ(labelText->text(), c.label);
        EXPECT_TRUE(display->gameObject().activeSelf());
        EXPECT_EQ(badge->activeSelf(), c.badge);
        // The label must be gone before the next case, or that case would count as a second
        // increment during the first one's display.
        Frames(60);  // the label goes away and the score text catches up
        EXPECT_FALSE(display->gameObject().activeSelf());
        EXPECT_FALSE(badge->activeSelf());
        EXPECT_EQ(scoreText->text(), std::to_string(1000 + c.points) + " points");
    }
}

TEST_F(ScoreTest, SecondIncrementWhileShowingChangesTheTextWithoutANewPulse) {
    Start();
    action.value = "Tap";
    bar.value = 1;
    controller->IncreaseScore();  // +16
    Frames(4);                    // 0.067 s: at the top of the pulse
    const float peak = display->transform().localScale().x;
    EXPECT_GT(peak, 1.3f);
    action.value = "Up";
    bar.value = 0;
    controller->IncreaseScore();  // +2
    EXPECT_EQ(labelText->text(), "+2 !");
    Frames(4);
    EXPECT_LT(display->transform().localScale().x, peak);  // still the first pulse coming back
    // 36 frames, 0.6 s, have now passed since the first increment, just short of the 0.63 s that
    // the label stays.
    Frames(28);  // 0.13 s of pulse and 0.5 s of waiting, from the first increment
    EXPECT_TRUE(display->gameObject().activeSelf());
    EXPECT_EQ(scoreText->text(), "");
    // At 40 frames, 0.667 s, the first increment's time is over. Had the second one restarted the
    // wait, the label would last until about 0.7 s and still be showing here.
    Frames(4);
    EXPECT_FALSE(display->gameObject().activeSelf());
    // The score text is written only when the label goes, so it jumps straight to 16 + 2.
    EXPECT_EQ(scoreText->text(), "18 points");
    EXPECT_EQ(display->transform().localScale(), engine::Vec3::one());
}

TEST_F(ScoreTest, StartFillsOnlyMissingEntriesWithTheCurrentSeason) {
    store().SetString(LocalScores::Key(2), "70:1");
    Start();
    EXPECT_EQ(score.value, 0);
    auto expected = Tagged({0, 70, 0, 0, 0, 0, 0, 0, 0, 0}, "3");
    // Index 1 is position 2, the entry that was already there: it keeps both its score and its old
    // season tag.
    expected[1] = "70:1";
    EXPECT_EQ(Table(), expected);
}

TEST_F(ScoreTest, RegisterInsertsAndRetagsTheWholeTable) {
    struct Case {
        const char* name;
        std::vector<int> before;
        int run;
        std::vector<int> after;
    };
    // Each table goes in with season 2 and must come out with season 4 in all ten entries, even
    // where the run does not change the scores. A run that enters pushes the lowest entry out: 91
    // drops the 5, and 6 takes its place.
    for (const Case& c : {Case{"ties go below",
                               {500, 400, 300, 0, 0, 0, 0, 0, 0, 0},
                               400,
                               {500, 400, 400, 300, 0, 0, 0, 0, 0, 0}},
                          Case{"zero does not enter",
                               {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                               0,
                               {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                          Case{"best of all",
                               {90, 80, 70, 60, 50, 40, 30, 20, 10, 5},
                               91,
                               {91, 90, 80, 70, 60, 50, 40, 30, 20, 10}},
                          Case{"last place",
                               {90, 80, 70, 60, 50, 40, 30, 20, 10, 5},
                               6,
                               {90, 80, 70, 60, 50, 40, 30, 20, 10, 6}},
                          Case{"below the table",
                               {90, 80, 70, 60, 50, 40, 30, 20, 10, 5},
                               5,
                               {90, 80, 70, 60, 50, 40, 30, 20, 10, 5}}}) {
        SCOPED_TRACE(c.name);
        StoreTable(Tagged(c.before, "2"));
        // Starts once, after the first table is stored, so that the start finds nothing to fill.
        // Later cases overwrite the table under the same controller.
        if (!controller) Start();
        score.value = c.run;
        controller->RegisterScore();
        EXPECT_EQ(Table(), Tagged(c.after, "4"));
    }
}

TEST_F(ScoreTest, DamagedEntryIsDroppedAndTheRestKeepTheirOrder) {
    // Four entries have no usable score: "lots:2", ":2", "12x:2" and the one too large for an int.
    // 500, 300, 250, -3, 0 and 0 remain, 260 goes in before 250, and three zeros fill the table up
    // to ten.
    StoreTable(
        {"500:2", "lots:2", "300:2", ":2", "250", "12x:2", "99999999999:2", "-3:2", "0:2", "0:2"});
    Start();
    score.value = 260;
    controller->RegisterScore();
    EXPECT_EQ(Table(), Tagged({500, 300, 260, 250, -3, 0, 0, 0, 0, 0}, "4"));
    EXPECT_TRUE(Warned("LocalScore_2"));
    EXPECT_TRUE(Warned("LocalScore_7"));
    // "250" has no season tag but still counts as a valid score, so it is kept without a warning.
    EXPECT_FALSE(Warned("LocalScore_5"));
}

TEST_F(ScoreTest, UploadStartsOnceTheTableIsWritten) {
    Start();
    std::vector<std::string> seen;
    // The captures live in the stored callable and not in the coroutine's own frame, so
    // m_uploadScore has to stay in place until the routine has finished.
    controller->m_uploadScore = [this, &seen](ScoreController&) -> engine::Routine {
        seen.push_back(store().GetString(LocalScores::Key(1)));
        co_return;
    };
    score.value = 42;
    controller->RegisterScore();
    Frames(1);
    // Reading "42:4" shows that the new table was already stored when the upload ran; before
    // registration this entry held "0:3".
    EXPECT_EQ(seen, std::vector<std::string>{"42:4"});
}

namespace {
// The table as another instance, or the next start after a kill, finds it on disk.
std::vector<std::string> TableOnDisk(const std::string& file) {
    // A separate Settings object on the same file sees only what was written there, not the writes
    // still pending in the engine's store.
    auto other = engine::Settings::Open(file);
    std::vector<std::string> out;
    for (int n = 1; n <= 10; ++n) out.push_back(other->GetString(LocalScores::Key(n)));
    return out;
}
std::string StoreFile(const char* name) {
    const std::string dir = ::testing::TempDir() + "/tsubaro-score-" + name;
    // Removes what an earlier run left behind, so each test begins with an empty store. Only the
    // path is returned; nothing here creates the directory again.
    std::filesystem::remove_all(dir);
    return dir + "/settings.db";
}
}  // namespace

TEST_F(ScoreTest, AFailedWriteDuringRegistrationLeavesTheWholeOldTableThenTheWholeNewOne) {
    const std::string file = StoreFile("atomic");
    eng->SetSettings(engine::Settings::Open(file));
    Start();
    const auto before = Tagged({500, 400, 300, 200, 100, 50, 40, 30, 20, 10}, "2");
    const auto after = Tagged({500, 400, 350, 300, 200, 100, 50, 40, 30, 20}, "4");
    // Fails each of the ten entry writes in turn. Wherever the failure falls, the file must hold
    // the complete old table and never a mix of the two.
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE("write " + std::to_string(k) + " fails");
        // Seeding comes before FailNthWrite so that its own writes are not the ones counted.
        StoreTable(before);
        score.value = 350;
        store().FailNthWrite(k);
        controller->RegisterScore();
        EXPECT_EQ(TableOnDisk(file), before);
        // The registration waits as one unit, not as ten single entries, so one retry brings in
        // the whole new table.
        EXPECT_EQ(store().pendingWrites(), 1u);
        EXPECT_TRUE(store().RetryPending());
        EXPECT_EQ(TableOnDisk(file), after);
    }
}

TEST_F(ScoreTest, ARunRegisteredWhileAnotherInstanceHoldsTheStoreMergesIntoItsTable) {
    const std::string file = StoreFile("merge");
    eng->SetSettings(engine::Settings::Open(file));
    StoreTable(Tagged({90, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "4"));
    Start();
    // The other instance has read the table and is about to write its run of 70.
    auto other = engine::Settings::Open(file);
    bool registered = false;
    // The other instance holds the store for the whole callback, so registering inside it hits a
    // held store without needing threads.
    other->Transact([&](engine::Settings& o) {
        EXPECT_EQ(o.GetString(LocalScores::Key(2)), "0:4");
        score.value = 50;
        controller->RegisterScore();  // finds the store held: waits, writes nothing
        o.SetString(LocalScores::Key(2), "70:4");
        registered = true;
    });
    // The checks inside the callback mean nothing if it never ran, so this stops the test in that
    // case.
    ASSERT_TRUE(registered);
    EXPECT_EQ(store().pendingWrites(), 1u);
    EXPECT_TRUE(store().RetryPending());
    // The retry must work from the table as it is now, with 70 in second place. Writing a table
    // worked out from the earlier read would give 90, 50, 0 and lose the other instance's run.
    EXPECT_EQ(TableOnDisk(file), Tagged({90, 70, 50, 0, 0, 0, 0, 0, 0, 0}, "4"));
}

TEST_F(ScoreTest, SummaryShowsTheSamuraiDefeatedAndTheScore) {
    // The summary shows one less than the round count, so 8 rounds read as "x 7".
    TimeController::m_rounds = 8;
    score.value = 123;
    engine::Text *samurais, *final;
    {
        engine::Engine::BuildScope build(*eng);
        samurais = Make("samurais")->AddComponent<engine::Text>();
        final = Make("final")->AddComponent<engine::Text>();
        auto* s = Make("summary")->AddComponent<SetStatsSummary>();
        s->m_amountSamurais = samurais;
        s->m_finalScore = final;
        s->m_currentScore = &score;
    }
    Frames(1);
    EXPECT_EQ(samurais->text(), "x 7");
    EXPECT_EQ(final->text(), "123 points");
}

TEST(LocalScoresTest, ScoreIsTheTextBeforeTheFirstColon) {
    struct Case {
        const char* entry;
        std::optional<int> score;
    };
    // Only digits with an optional minus sign may stand before the first colon; spaces and a plus
    // sign are refused. What follows the colon is ignored, and the colon may be missing.
    // 3000000000 is above the int limit of 2147483647, so it gives no score and does not wrap
    // round.
    for (Case c : {Case{"125:3", 125},
                   {"125", 125},
                   {"7:", 7},
                   {"8:a:b", 8},
                   {"-4:1", -4},
                   {"", std::nullopt},
                   {":3", std::nullopt},
                   {" 5:3", std::nullopt},
                   {"+5:3", std::nullopt},
                   {"5 :3", std::nullopt},
                   {"3000000000:1", std::nullopt}})
        EXPECT_EQ(LocalScores::ScoreOf(c.entry), c.score) << c.entry;
    EXPECT_EQ(LocalScores::Key(10), "LocalScore_10");
}
