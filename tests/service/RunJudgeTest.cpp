// What a replay's answer must say for a run to be ranked.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "service/RunJudge.h"

namespace {

using tsubaro::service::Judge;
using tsubaro::service::JudgeSettings;
using tsubaro::service::ReplayResult;
using tsubaro::service::RunJob;

// An upload of 420 points by Wolf, its ticket issued 100 s before the upload.
RunJob Upload() {
    // The tag, season, ticket and score here are the ones Line() reports, so an unedited pair
    // agrees and each edited field in a case is its only disagreement.
    RunJob job;
    job.tag = "Wolf";
    job.season = "7";
    job.ticket = "abc123";
    job.score = 420;
    job.ticketIssuedMs = 1'000'000;
    job.uploadedMs = 1'100'000;
    return job;
}

// The replayer's line for that run, played in 100 measured seconds.
nlohmann::json Line() {
    return {{"ok", true},
            {"build", "b1"},
            {"season", "7"},
            {"currentSeason", "7"},
            {"tag", "Wolf"},
            {"ticket", "abc123"},
            {"seed", 5},
            {"score", 420},
            {"gameOver", true},
            {"frames", 6000},
            {"steppedSeconds", 99},
            {"measuredSeconds", 100.0},
            {"clampViolations", 0},
            {"fastestReactionSeconds", 0.25}};
}

// Mimics how the replayer ends: exit code 0 when its line says ok, 1 otherwise. is_object() is
// asked first because value() throws on anything but an object, and one case below hands in an
// array.
ReplayResult Answered(const nlohmann::json& line) {
    ReplayResult r;
    r.end = ReplayResult::End::Answered;
    r.line = line.dump();
    r.exitCode = line.is_object() && line.value("ok", false) ? 0 : 1;
    return r;
}

JudgeSettings Settings() {
    JudgeSettings s;
    // With the 100 s of Upload(), the tolerance takes off 10 s and the slack 2 s more, so 88
    // measured seconds is the least that still agrees.
    s.clockTolerance = 0.1;
    s.clockSlackSeconds = 2;
    s.reactionFloorSeconds = 0.1;
    return s;
}

// Each case edits a fresh copy of the agreeing line, then checks both the verdict and a piece of
// the reason, so a run refused on some other ground does not pass as the right refusal.
TEST(RunJudge, RanksOnlyAReplayThatAgreesOnEveryPoint) {
    const struct {
        const char* what;
        std::function<void(nlohmann::json&)> edit;
        const char* reasonHas;  // empty: agreed
    } cases[] = {
        {"the run as uploaded", [](nlohmann::json&) {}, ""},
        {"another score", [](nlohmann::json& j) { j["score"] = 421; }, "scored 421"},
        {"no game over", [](nlohmann::json& j) { j["gameOver"] = false; }, "game over"},
        {"another tag", [](nlohmann::json& j) { j["tag"] = "Fox"; }, "tag \"Fox\""},
        {"another ticket", [](nlohmann::json& j) { j["ticket"] = "zzz"; }, "ticket"},
        {"no ticket", [](nlohmann::json& j) { j["ticket"] = ""; }, "ticket"},
        {"another season", [](nlohmann::json& j) { j["currentSeason"] = "6"; }, "season \"6\""},
        {"a clamp violation", [](nlohmann::json& j) { j["clampViolations"] = 1; }, "1 frames"},
        // 100 s passed: 88 measured is within 10 % and 2 s, 87 is not.
        {"a clock just within", [](nlohmann::json& j) { j["measuredSeconds"] = 88.0; }, ""},
        {"a clock just slower", [](nlohmann::json& j) { j["measuredSeconds"] = 87.0; },
         "slowed clock"},
        {"half the clock", [](nlohmann::json& j) { j["measuredSeconds"] = 50.0; }, "slowed clock"},
        // A headless autoplay runs faster than the clock: no help to a player.
        {"a faster clock", [](nlohmann::json& j) { j["measuredSeconds"] = 900.0; }, ""},
        {"no measured time", [](nlohmann::json& j) { j.erase("measuredSeconds"); }, "slowed"},
        {"the replayer refuses",
         [](nlohmann::json& j) {
             // The whole line is replaced, so no score or tag is left to compare. The replayer's
             // own error text has to come through in the reason.
             j = {{"ok", false}, {"error", "the recording is of another build"}};
         },
         "another build"},
        {"not a JSON object",
         [](nlohmann::json& j) {
             j = nlohmann::json::array({1, 2});
         },
         "not its JSON line"},
    };
    for (const auto& c : cases) {
        nlohmann::json line = Line();
        c.edit(line);
        const auto verdict = Judge(Upload(), Answered(line), Settings());
        EXPECT_EQ(verdict.agreed, std::string(c.reasonHas).empty()) << c.what;
        // Searching for an empty string succeeds at position 0, so for the agreed cases this check
        // holds by itself and the one above decides.
        EXPECT_NE(verdict.reason.find(c.reasonHas), std::string::npos)
            << c.what << ": " << verdict.reason;
    }
}

TEST(RunJudge, ARunWithoutTicketOrThatNeverAnsweredIsRefused) {
    // The replay's answer agrees in full here. Only the missing issue time differs, and without it
    // there is no elapsed time to hold the measured seconds against.
    RunJob noTicket = Upload();
    noTicket.ticketIssuedMs.reset();
    EXPECT_FALSE(Judge(noTicket, Answered(Line()), Settings()).agreed);

    const struct {
        ReplayResult::End end;
        int signal;
        const char* reasonHas;
    } ends[] = {
        {ReplayResult::End::TimedOut, 9, "did not end within"},
        {ReplayResult::End::OutOfCpu, 24, "CPU time"},
        {ReplayResult::End::Crashed, 11, "signal 11"},
        {ReplayResult::End::NotStarted, 0, "did not start"},
    };
    // The line kept in each of these results is one that would be ranked had the replay answered,
    // so the refusal must come from how the process ended and not from what it printed.
    for (const auto& e : ends) {
        ReplayResult r;
        r.end = e.end;
        r.signal = e.signal;
        r.line = Line().dump();  // whatever it said before: it did not finish
        const auto verdict = Judge(Upload(), r, Settings());
        EXPECT_FALSE(verdict.agreed) << e.reasonHas;
        EXPECT_NE(verdict.reason.find(e.reasonHas), std::string::npos) << verdict.reason;
    }
    ReplayResult garbage;
    garbage.end = ReplayResult::End::Answered;
    // Broken JSON with a control byte at its end. The verdict has to refuse it without copying
    // that byte into the reason.
    garbage.line = "{\"ok\":tru\x01";
    const auto verdict = Judge(Upload(), garbage, Settings());
    EXPECT_FALSE(verdict.agreed);
    EXPECT_EQ(verdict.reason.find('\x01'), std::string::npos) << "control bytes reach the listing";
}

TEST(RunJudge, AReactionFasterThanAHumanIsFlaggedNotRefused) {
    // The floor in Settings() is 0.1 s: 0.05 lies below it and is flagged, 0.25 lies above. -1.0
    // is below it as a number too, yet must not be flagged, so a bare comparison with the floor
    // would fail here.
    for (const double reaction : {0.05, 0.25, -1.0}) {
        nlohmann::json line = Line();
        line["fastestReactionSeconds"] = reaction;
        const auto verdict = Judge(Upload(), Answered(line), Settings());
        EXPECT_TRUE(verdict.agreed) << reaction;
        EXPECT_EQ(!verdict.flagged.empty(), reaction == 0.05)
            << reaction << ": " << verdict.flagged;
    }
}

}  // namespace
