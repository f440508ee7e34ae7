/*
 * Records sessions with the game binary, plays them back headless and in a window, has them
 * verified, and compares summary lines, traces and JSON answers. Between those runs the tests
 * decode a recording in their own process, to split a session into single duels or to build
 * damaged variants, then encode it again for the verifier. The fixture keeps every file in one
 * directory that it creates before a test and deletes after it. Answers from a fresh process serve
 * as the standard for the verifier that handles many runs in one process.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "GameProcess.h"
#include "framework/recording/RunRecording.h"

// --record, --replay and --verify-run on the game itself: what a session records replays to
// the same summaries and trace, and the service's verification reads a run as one JSON line.
namespace {

using Bytes = std::vector<std::uint8_t>;

// gtest builds a new fixture for each test, so each starts with an empty directory and a new game
// store. The process id in the name keeps test processes that run at the same time out of each
// other's files.
class RecordingOption : public ::testing::Test {
protected:
    RecordingOption()
        : m_dir(::testing::TempDir() + "/tsubaro-recording-" + std::to_string(::getpid())) {
        std::filesystem::create_directories(m_dir);
    }
    ~RecordingOption() override { std::filesystem::remove_all(m_dir); }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    // All games of one test share the store in "data", so a later run sees what an earlier one
    // saved. The arguments reach the shell as they are, so paths in them need quotes.
    app_test::GameRun Game(const std::string& args) const {
        return app_test::RunGame("--data-dir '" + Path("data") + "' " + args);
    }
    // Standard output alone: a verification's answer is that and nothing else.
    app_test::GameRun Verify(const std::string& file) const {
        // RunProgram merges both output streams, so the shell has to discard standard error here,
        // or a stray diagnostic would break the one-line JSON answer.
        return app_test::RunProgram("'" + std::string(TSUBARO_BINARY) + "' --verify-run '" + file +
                                    "' 2>/dev/null");
    }

private:
    std::string m_dir;
};

// Binary mode keeps the bytes as they are on disk, which recordings need. A file that cannot be
// opened reads as an empty string, so callers check sizes or decode results before relying on the
// content.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
Bytes ReadBytes(const std::string& path) {
    const std::string t = ReadText(path);
    return {t.begin(), t.end()};
}
// The stream is a temporary that closes at the end of the statement, so the file is complete
// before the game is started on it. An existing file is replaced.
void Write(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
// A closing newline adds no empty entry: "a\nb\n" and "a\nb" both give two lines, and empty text
// gives none. The checks for exactly one line rely on this.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}
// Keeps the result lines such as "run 1: ..." and drops everything else, so a recorded session and
// its replay can be compared despite other console output.
std::vector<std::string> SummaryLines(const std::string& output) {
    std::vector<std::string> out;
    for (const std::string& l : Lines(output))
        if (l.rfind("run ", 0) == 0) out.push_back(l);
    return out;
}
// The recorded trace's lines of the duels: from each duel's load to its last frame, the
// scenes in between left out.
std::vector<std::string> DuelLines(const std::string& trace) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& l : Lines(trace)) {
        const bool scene = l.find("\"ev\":\"scene\"") != std::string::npos;
        // Only scene lines move the switch, and it is set before the line is kept. The GameLevel
        // line therefore opens its duel's section, and the next scene line, if it names another
        // scene, is already left out.
        if (scene) in = l.find("\"GameLevel\"") != std::string::npos;
        if (in) out.push_back(l);
    }
    return out;
}

}  // namespace

TEST_F(RecordingOption, AutoplayRunsReplayToTheirSummariesAndTraceAndVerifyToTheirScore) {
    // The two modes cover a single duel with quick answers and a session of two duels with slower
    // ones. fastAnswers says on which side of the 0.15 s limit the fastest reaction must fall.
    struct Case {
        const char* mode;
        const char* args;
        int runs;
        bool fastAnswers;
    } cases[] = {
        {"perfect", "--max-turns 6 --seed 3", 1, true},
        {"human", "--runs 2 --seed 5", 2, false},
    };
    for (const Case& c : cases) {
        const std::string rec = Path(std::string(c.mode) + ".run"),
                          trace = Path(std::string(c.mode) + ".jsonl"),
                          replayTrace = Path(std::string(c.mode) + "-replay.jsonl");
        const app_test::GameRun played =
            Game(std::string("--headless --autoplay ") + c.mode + " " + c.args + " --record '" +
                 rec + "' --trace '" + trace + "'");
        ASSERT_EQ(played.exitCode, 0) << c.mode << "\n" << played.output;
        const std::vector<std::string> summaries = SummaryLines(played.output);
        ASSERT_EQ(summaries.size(), static_cast<std::size_t>(c.runs)) << played.output;

        // The replay is told neither mode nor seed nor number of runs, so matching summaries show
        // that the recording carries all that the duels depend on.
        const app_test::GameRun replayed =
            Game("--headless --replay '" + rec + "' --trace '" + replayTrace + "'");
        ASSERT_EQ(replayed.exitCode, 0) << c.mode << "\n" << replayed.output;
        EXPECT_EQ(SummaryLines(replayed.output), summaries) << c.mode;
        // A replay goes straight from duel to duel, so the menu and other scenes have to be cut
        // from the recorded trace before the two can be equal.
        const std::vector<std::string> duel = DuelLines(ReadText(trace));
        // Guards the comparison below, which two empty lists would also pass.
        EXPECT_GT(duel.size(), 10u) << c.mode;
        EXPECT_EQ(Lines(ReadText(replayTrace)), duel) << c.mode;

        // Each duel of the session on its own, as the game uploads it.
        std::vector<Velmora_Utils::RunRecording> runs;
        std::string error;
        ASSERT_TRUE(Velmora_Utils::DecodeRuns(ReadBytes(rec), runs, error)) << error;
        ASSERT_EQ(runs.size(), static_cast<std::size_t>(c.runs));
        for (int i = 0; i < c.runs; ++i) {
            const std::string one = Path(std::string(c.mode) + std::to_string(i) + ".run");
            // The verifier accepts one duel per file, so each run of the session is encoded again
            // into a file of its own.
            Write(one, Velmora_Utils::EncodeRun(runs[static_cast<std::size_t>(i)]));
            const app_test::GameRun v = Verify(one);
            ASSERT_EQ(v.exitCode, 0) << v.output;
            ASSERT_EQ(Lines(v.output).size(), 1u) << v.output;
            const nlohmann::json j = nlohmann::json::parse(v.output);
            EXPECT_TRUE(j["ok"].get<bool>());
            // The comma ends the number, so a score of 1 does not match a summary that reads
            // "score 12,".
            const std::string score = "score " + std::to_string(j["score"].get<int>()) + ",";
            const std::string frames = "frames " + std::to_string(j["frames"].get<long long>());
            EXPECT_NE(summaries[static_cast<std::size_t>(i)].find(score), std::string::npos)
                << summaries[static_cast<std::size_t>(i)] << " vs " << v.output;
            EXPECT_NE(summaries[static_cast<std::size_t>(i)].find(frames), std::string::npos)
                << summaries[static_cast<std::size_t>(i)] << " vs " << v.output;
            EXPECT_TRUE(j["gameOver"].get<bool>());
            EXPECT_EQ(j["clampViolations"].get<int>(), 0);
            EXPECT_EQ(j["seed"].get<std::uint32_t>(),
                      runs[static_cast<std::size_t>(i)].header.seed);
            // The time the engine stepped must add up to the time measured. EXPECT_DOUBLE_EQ
            // allows a difference of 4 units in the last place, enough for rounding in the sums.
            EXPECT_DOUBLE_EQ(j["steppedSeconds"].get<double>(), j["measuredSeconds"].get<double>());
            const double fastest = j["fastestReactionSeconds"].get<double>();
            // The perfect player answers after six frames, a human after twelve or more.
            EXPECT_GT(fastest, 0);
            // At 60 frames a second, six frames are 0.1 s and twelve are 0.2 s, so 0.15 s
            // separates the two players with room on both sides.
            EXPECT_EQ(fastest < 0.15, c.fastAnswers) << fastest;
        }
    }
}

// A replay in a window (SDL's dummy display here) is the same duel, at the recorded pace, and
// writes the same trace as a headless replay.
TEST_F(RecordingOption, AWindowReplayTracesTheSameDuelAsAHeadlessOne) {
    const std::string rec = Path("short.run");
    // One turn keeps the recording short, which matters because the window replay below takes as
    // long as the duel did.
    ASSERT_EQ(
        Game("--headless --autoplay human --max-turns 1 --seed 2 --record '" + rec + "'").exitCode,
        0);
    const app_test::GameRun headless =
        Game("--headless --replay '" + rec + "' --trace '" + Path("headless.jsonl") + "'");
    ASSERT_EQ(headless.exitCode, 0) << headless.output;
    // Goes through RunProgram directly because the video driver setting must stand before the
    // binary, where env reads it as a variable. Game puts its text after the binary.
    const app_test::GameRun window = app_test::RunProgram(
        "SDL_VIDEODRIVER=dummy '" + std::string(TSUBARO_BINARY) + "' --data-dir '" + Path("data") +
        "' --replay '" + rec + "' --trace '" + Path("window.jsonl") + "'");
    ASSERT_EQ(window.exitCode, 0) << window.output;
    EXPECT_EQ(SummaryLines(window.output), SummaryLines(headless.output)) << window.output;
    const std::string trace = ReadText(Path("headless.jsonl"));
    EXPECT_GT(Lines(trace).size(), 5u);
    // Compared as whole text, not line by line, so even a missing final newline would show.
    EXPECT_EQ(ReadText(Path("window.jsonl")), trace);
}

TEST_F(RecordingOption, ABadRecordingIsOneClearErrorAndNoCrash) {
    const std::string rec = Path("good.run");
    ASSERT_EQ(Game("--headless --autoplay perfect --max-turns 3 --record '" + rec + "'").exitCode,
              0);
    const Bytes good = ReadBytes(rec);
    std::vector<Velmora_Utils::RunRecording> runs;
    std::string error;
    ASSERT_TRUE(Velmora_Utils::DecodeRuns(good, runs, error)) << error;
    // Each variant starts from a copy of the good run and changes one thing, so the error it
    // provokes can be traced to that change.
    Velmora_Utils::RunRecording other = runs.at(0);
    other.header.build = "0123456789abcdef";
    Velmora_Utils::RunRecording longer = runs.at(0);
    // The good run ends with its game over, so one more frame of ordinary length is enough to go
    // past the end.
    longer.frames.push_back({1.0f / 60, 1.0f / 60, 30, {}});
    Velmora_Utils::RunRecording slowed = runs.at(0);
    slowed.frames.front().stepped = 1.0f;  // more than the engine ever steps a frame
    Velmora_Utils::RunRecording carried = runs.at(0);
    carried.header.carried.at(0).i = -5;  // a turn restart count below none
    Bytes twice = good;
    twice.insert(twice.end(), good.begin(), good.end());
    Bytes flipped = good;
    // XOR with a nonzero value is certain to change the byte, whatever it held before.
    flipped[flipped.size() / 2] ^= 0x5a;
    struct Case {
        const char* name;
        Bytes bytes;
        const char* says;
    } cases[] = {
        {"empty", {}, "no run recording"},
        {"cut in half",
         Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)), ""},
        {"not a recording", {'{', '}', '\n'}, "not a run recording"},
        {"one byte changed", flipped, ""},
        {"another build's", Velmora_Utils::EncodeRun(other), "another build"},
        {"two duels", twice, "a verification takes one"},
        {"state no game has", Velmora_Utils::EncodeRun(carried), "no game has"},
        {"frames after its game over", Velmora_Utils::EncodeRun(longer),
         "after its duel has ended"},
        {"a frame longer than the clamp", Velmora_Utils::EncodeRun(slowed), "longer than"},
    };
    for (const Case& c : cases) {
        const std::string file = Path("bad.run");
        Write(file, c.bytes);
        const app_test::GameRun v = Verify(file);
        // Even a refused recording must be answered with one parseable line, so this is asserted
        // before the JSON is read. A crash would leave no line and stop the test here.
        ASSERT_EQ(Lines(v.output).size(), 1u) << c.name << "\n" << v.output;
        const nlohmann::json j = nlohmann::json::parse(v.output);
        // A changed byte may leave a recording that still plays: then it is another duel.
        if (j["ok"].get<bool>()) {
            // Every other variant has to be refused, so an accepted one is a failure unless it is
            // the changed byte. The checks on the error text do not apply to an accepted run and
            // are skipped.
            EXPECT_STREQ(c.name, "one byte changed");
            EXPECT_EQ(v.exitCode, 0);
            continue;
        }
        EXPECT_EQ(v.exitCode, 1) << c.name;
        const std::string why = j["error"].get<std::string>();
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
        // The refusal holds "ok" and "error" and nothing more, so no score from a partly played
        // run slips out with it.
        EXPECT_EQ(j.size(), 2u) << c.name;
    }
    // A path that does not exist gets the same kind of JSON refusal as a bad file, so a caller
    // need not treat it separately.
    const app_test::GameRun missing = Verify(Path("nowhere.run"));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("\"ok\":false"), std::string::npos) << missing.output;
}

TEST_F(RecordingOption, ARecordingThatCannotBeWrittenIsSaidBeforeTheRun) {
    const app_test::GameRun run = Game("--headless --autoplay perfect --max-turns 2 --record '" +
                                       Path("no/such/dir/x.run") + "'");
    // The missing folder is found at start-up, hence the usage error code 2. The absent "run 1:"
    // line shows that no duel was played only to be lost.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("cannot write the recording"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("run 1:"), std::string::npos) << run.output;
}

// The service keeps one verifier for many runs: what an earlier run left, however it ended,
// must not change a later one's answer. Each answer is numbered, then the line of the run alone.
TEST_F(RecordingOption, RunsVerifiedInOneProcessAnswerAsEachAlone) {
    const std::string human = Path("human.run"), perfect = Path("perfect.run");
    ASSERT_EQ(
        Game("--headless --autoplay human --runs 2 --seed 5 --record '" + human + "'").exitCode, 0);
    ASSERT_EQ(
        Game("--headless --autoplay perfect --max-turns 6 --seed 3 --record '" + perfect + "'")
            .exitCode,
        0);
    std::vector<Velmora_Utils::RunRecording> runs, more;
    std::string error;
    ASSERT_TRUE(Velmora_Utils::DecodeRuns(ReadBytes(human), runs, error)) << error;
    ASSERT_TRUE(Velmora_Utils::DecodeRuns(ReadBytes(perfect), more, error)) << error;
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_EQ(more.size(), 1u);
    // Stopped mid-duel: the duel's class-wide values are left halfway through a turn.
    Velmora_Utils::RunRecording cut = runs[1];
    // Cutting whole frames and encoding again gives a well-formed recording that stops early. It
    // is answered with gameOver false, unlike a file cut off in the middle of its bytes.
    cut.frames.resize(cut.frames.size() / 2);
    // Fails after its whole duel has been played.
    Velmora_Utils::RunRecording longer = more[0];
    longer.frames.push_back({1.0f / 60, 1.0f / 60, 30, {}});
    const Bytes one = Velmora_Utils::EncodeRun(runs[0]);
    Bytes twice = one;
    twice.insert(twice.end(), one.begin(), one.end());
    Bytes flipped = Velmora_Utils::EncodeRun(runs[0]);
    flipped[flipped.size() / 2] ^= 0x5a;
    // The orders below and the checks on alone refer to these by position: 0 and 1 are the human
    // duels, 2 the perfect one, 3 the half duel, and 4 to 8 the faulty or altered inputs. Add new
    // ones at the end.
    const std::vector<Bytes> recordings = {Velmora_Utils::EncodeRun(runs[0]),
                                           Velmora_Utils::EncodeRun(runs[1]),
                                           Velmora_Utils::EncodeRun(more[0]),
                                           Velmora_Utils::EncodeRun(cut),
                                           Velmora_Utils::EncodeRun(longer),
                                           {'{', '}', '\n'},
                                           twice,
                                           flipped,
                                           {}};
    // Holds the answer each recording gets from a process of its own, which is the standard for
    // the shared process. Refusals are kept the same way as scores.
    std::vector<std::string> alone;
    for (std::size_t i = 0; i < recordings.size(); ++i) {
        Write(Path("one.run"), recordings[i]);
        const std::vector<std::string> lines = Lines(Verify(Path("one.run")).output);
        ASSERT_EQ(lines.size(), 1u) << i;
        alone.push_back(lines[0]);
    }
    // If the two duels gave the same answer, a verifier that repeated its previous result would go
    // unnoticed.
    ASSERT_NE(alone[0], alone[1]);
    ASSERT_EQ(alone[3].find(R"("gameOver":false)") != std::string::npos, true) << alone[3];

    // Builds the input stream for one process from the recordings named in order, cuts it to at
    // most cutAt bytes and feeds it in through the shell's redirection.
    const auto verifyInOne = [&](const std::vector<std::size_t>& order, std::size_t cutAt) {
        Bytes input;
        for (std::size_t i : order) {
            const Bytes& r = recordings[i];
            const auto n = static_cast<std::uint32_t>(r.size());
            // Each recording is preceded by its length as four bytes, lowest first, so 300 is sent
            // as 44, 1, 0, 0. The shifts fix this order whatever the machine's own byte order is.
            for (int shift = 0; shift < 32; shift += 8)
                input.push_back(static_cast<std::uint8_t>(n >> shift));
            input.insert(input.end(), r.begin(), r.end());
        }
        // The minimum makes the resize shorten or do nothing. SIZE_MAX therefore keeps the whole
        // input, where a plain resize to it would throw.
        input.resize(std::min(input.size(), cutAt));
        Write(Path("runs.in"), input);
        return app_test::RunProgram("'" + std::string(TSUBARO_BINARY) + "' --verify-runs < '" +
                                    Path("runs.in") + "' 2>/dev/null");
    };
    const std::vector<std::vector<std::size_t>> orders = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8},
        {8, 7, 6, 5, 4, 3, 2, 1, 0},
        // Each good run after each kind of failure, and after itself.
        {3, 1, 4, 0, 5, 2, 6, 1, 7, 0, 8, 2, 2, 3, 3, 1},
    };
    for (const auto& order : orders) {
        const app_test::GameRun v = verifyInOne(order, SIZE_MAX);
        // The process succeeds although some recordings in it are refused: a refusal belongs to
        // its own answer line, and the exit code speaks for the input as a whole.
        EXPECT_EQ(v.exitCode, 0) << v.output;
        std::vector<std::string> expected;
        // The number is taken from the list's size before the new line is added, so the answers
        // count from 1, and a recording used twice gets two different numbers.
        for (std::size_t i : order)
            expected.push_back(std::to_string(expected.size() + 1) + " " + alone[i]);
        EXPECT_EQ(Lines(v.output), expected);
    }
    // Input that ends within a recording: the runs before it are answered, then it fails.
    const app_test::GameRun broken = verifyInOne({0, 2}, 4 + recordings[0].size() + 10);
    EXPECT_EQ(broken.exitCode, 1);
    // The exact list shows both that the finished run keeps its answer and that the broken one
    // gets no line on standard output.
    EXPECT_EQ(Lines(broken.output), std::vector<std::string>{"1 " + alone[0]});
}
