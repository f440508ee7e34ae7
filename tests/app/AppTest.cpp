/*
 * Runs the built game binary as a child process and judges it from outside, by its exit code, its
 * printed text and the files it writes. The tests hand Tsubaro an environment prefix and an
 * argument string, and it turns them into one shell command and returns an Outcome. Files go under
 * gtest's temporary directory. Tests that depend on a fresh store delete a data directory of their
 * own before the run and pass it in, while the others use the shared default. Expected texts are
 * matched as substrings, prefixes or counts, so wording changed in the game has to be changed here
 * too.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/ChildProcess.h"

namespace {

// The exit code starts at -1, which matches none of the codes the tests expect (0, 1 or 2), so an
// Outcome that was not filled in cannot pass for a finished run.
struct Outcome {
    int exitCode = -1;
    std::string output;  // standard output and error together
};

// libdbus keeps a buffer past SDL_Quit when SDL's video starts; the sanitizer build of the
// game would report it as ours.
std::string LeakSuppressions() {
    // The name is fixed and mode "w" truncates, so repeated test runs rewrite one small file
    // instead of piling up new ones.
    std::string path = ::testing::TempDir() + "/tsubaro-lsan.supp";
    if (FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs("leak:libdbus-1.so\n", f);
        std::fclose(f);
    }
    return path;
}

// Runs the game binary with the environment prefix and arguments given, in its own data
// directory.
Outcome Tsubaro(const std::string& environment, const std::string& args,
                const std::string& dataDir = ::testing::TempDir()) {
    // A function-local static, so the suppression file is written on the first call in this test
    // process and the later runs reuse its path.
    static const std::string suppressions = LeakSuppressions();
    // The exec makes the shell become env, and env in turn becomes the game, so the exit status
    // comes from the game itself. The environment text has to stand first, since env takes its -u
    // options before any NAME=value pair. Paths are wrapped in single quotes and so must not
    // contain one. The args are pasted in bare for the shell to split, which is why callers quote
    // their own paths.
    std::string command = "exec env " + environment +
                          " SDL_AUDIODRIVER=dummy LSAN_OPTIONS=suppressions='" + suppressions +
                          "' '" + std::string(TSUBARO_BINARY) + "' --data-dir '" + dataDir + "' " +
                          args;
    // The shell is started with an argument vector, so the command is parsed by exactly one shell.
    // The first argument is the text that names this run, without the environment and suppression
    // details.
    const test_support::Run run = test_support::RunToEnd(
        "tsubaro " + args, {"/bin/sh", "-c", command}, std::chrono::seconds(120));
    return {run.exit.code, run.output};
}

// Counts the places where the text occurs. The search resumes one character after each hit, so
// overlapping hits count too: "aa" occurs twice in "aaa".
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// These are options for env that remove the variables through which SDL would find an X11 or
// Wayland desktop, so the tests behave alike on a developer's machine and on a server.
constexpr const char* kNoDisplay = "-u DISPLAY -u WAYLAND_DISPLAY";
// Has to match the game's own message, since it is both counted and compared as the start of a
// line. The tests that expect zero hits would pass unnoticed if the two texts drifted apart.
constexpr const char* kFallback = "tsubaro: no display found; running headless autoplay";

}  // namespace

TEST(App, WithoutADisplayTheGameSaysSoOnceAndPlaysHeadless) {
    // No display named, and one named that is not there.
    for (const char* environment : {kNoDisplay, "-u WAYLAND_DISPLAY DISPLAY=:4271"}) {
        // The arguments leave out --headless on purpose: the missing display alone has to bring
        // about the headless run.
        Outcome run = Tsubaro(environment, "--autoplay idle");
        EXPECT_EQ(run.exitCode, 0) << environment << "\n" << run.output;
        // Exactly one hit is asked for, so a message repeated at each failed attempt to open a
        // window fails just as a missing one does.
        EXPECT_EQ(Count(run.output, kFallback), 1) << environment << "\n" << run.output;
        EXPECT_EQ(Count(run.output, "run 1: score 0, samurai defeated 0"), 1) << run.output;
    }
}

TEST(App, CommandLinesAndTheirOutcomes) {
    // Three hundred digits overflow every built-in integer type, so the parser has to reject the
    // text as out of range. The expected message also shows that a long value is quoted shortened,
    // with an ellipsis.
    const std::string tooLong(300, '9');
    // The shows text has to occur somewhere in the output. Cases that exit with 2 must in addition
    // print exactly one line, so a new usage error needs no extra check of its own.
    struct Case {
        std::string args;
        int exitCode;
        std::string shows;
    } cases[] = {
        {"--headless --frames 3 --seed 7", 0, "ran 3 headless frames (seed 7)"},
        {"--help", 0, "--screenshot-frame"},
        // Usage errors: exit 2 and one line naming the option and what it takes.
        {"--headless --frames -1", 2,
         "tsubaro: --frames: expected a whole number from 0 to 2147483647, got \"-1\""},
        {"--headless --frames " + tooLong, 2,
         "--frames: expected a whole number from 0 to 2147483647, got \"999999999999999999999999"
         "...\""},
        {"--headless --runs 0", 2, "--runs: expected a whole number from 1 to 2147483647"},
        {"--headless --seed ''", 2, "--seed: expected a whole number from 0 to 4294967295"},
        {"--headless --seed 1.5", 2, "--seed: expected a whole number"},
        {"--headless --screenshot-frame 0", 2, "--screenshot-frame: expected a whole number"},
        {"--headless --config /no/such/file", 2, "--config: File does not exist: /no/such/file"},
        {"--headless --log-file ''", 2, "--log-file: must not be empty"},
        {"--headless --autoplay fast", 2, "--autoplay: fast not in {perfect,human,idle}"},
        {"--window-size big", 2, "--window-size: expected WIDTHxHEIGHT"},
        {"--window-size 00x00", 2, "each from 64 to 16384 pixels, got \"00x00\""},
        {"--window-size 99999x99999", 2, "got \"99999x99999\""},
        {"--window-size ''", 2, "tsubaro: --window-size: expected WIDTHxHEIGHT"},
        // Found before any window is tried, so there is no fallback and no start-up chatter.
        {"--scene Nowhere", 2, "tsubaro: --scene: there is no scene Nowhere"},
        {"--headless --frames 2 --trace /", 2, "tsubaro: error: cannot write the trace file /"},
        {"--headless --frames 2 --log-file /", 2, "tsubaro: error: cannot open the log file /"},
        {"--headless --frames 2 --audio-wav /no/such/dir/x.wav", 1, "cannot write"},
    };
    for (const Case& c : cases) {
        Outcome run = Tsubaro(kNoDisplay, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.shows), std::string::npos) << c.args << "\n" << run.output;
        // Several cases lack --headless although no display exists. The absent fallback line shows
        // that they ended before a window was tried.
        EXPECT_EQ(Count(run.output, kFallback), 0) << c.args;
        // Counting newlines checks that the message is a single line and that it is terminated.
        // The case that exits with 1 fails after its frames have run, so it is not held to one
        // line.
        if (c.exitCode == 2) {
            EXPECT_EQ(Count(run.output, "\n"), 1) << "one line\n" << run.output;
        }
    }
}

// Runs that used to report success having failed: each now names what failed and exits 1,
// or 2 for a folder the player named that cannot hold the store.
TEST(App, FailuresThatOnceExitedZero) {
    // An ordinary file stands in for the data folder further down: the path exists but cannot hold
    // a store.
    const std::string file = ::testing::TempDir() + "/tsubaro-not-a-folder";
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    struct Case {
        std::string args;
        int exitCode;
        std::string shows;
    } cases[] = {
        // /dev/full takes the file and fails every write, as a full disk does.
        {"--headless --autoplay idle --trace /dev/full", 1,
         "tsubaro: error: the trace file /dev/full could not be written: No space left on device"},
        {"--headless --frames 5 --log-file /dev/full", 1,
         "tsubaro: error: the log file /dev/full could not be written: No space left on device"},
        {"--headless --frames 30 --audio-wav /dev/full", 1,
         "tsubaro: error: the sound file /dev/full could not be written: No space left on device"},
    };
    for (const Case& c : cases) {
        Outcome run = Tsubaro(kNoDisplay, c.args);
        // These runs get as far as writing before the device refuses, hence exit 1, where a path
        // that cannot be opened at all is a usage error with exit 2.
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.shows), std::string::npos) << c.args << "\n" << run.output;
    }
    // The test's own --data-dir comes first: these take its place.
    Outcome notAFolder = Tsubaro(kNoDisplay, "--headless --frames 3", file);
    EXPECT_EQ(notAFolder.exitCode, 2) << notAFolder.output;
    EXPECT_NE(notAFolder.output.find("tsubaro: --data-dir " + file + " is not a folder"),
              std::string::npos)
        << notAFolder.output;
    Outcome empty = Tsubaro(kNoDisplay, "--headless --frames 3", "");
    EXPECT_EQ(empty.exitCode, 2) << empty.output;
    EXPECT_NE(empty.output.find("--data-dir: must not be empty"), std::string::npos)
        << empty.output;
    std::remove(file.c_str());
}

TEST(App, ADamagedConfigStopsTheRunNamingItsFileAndFault) {
    const std::string path = ::testing::TempDir() + "/tsubaro-bad-config.json";
    // The text is written with fputs, which stops at a zero byte, so a case cannot contain one.
    // The fault is only the part of the message after the file's path.
    struct Case {
        const char* text;
        const char* fault;
    } cases[] = {
        {"", "not JSON: parse error at line 1, column 1"},
        {"{\"season\": \"3\"", "not JSON: parse error"},
        {"[\"season\"]", "not a JSON object"},
        {"{\"season\": 3}", "key \"season\" does not hold a string"},
        {"{\"season\": null}", "key \"season\" does not hold a string"},
        {"\xff\xfe{}", "not JSON"},
    };
    for (const Case& c : cases) {
        // Opening with "wb" truncates, so each case replaces the one before it completely.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(c.text, f);
        std::fclose(f);
        Outcome run = Tsubaro(kNoDisplay, "--headless --frames 3 --config '" + path + "'");
        // The exit code is 1 here because the option itself was well formed and the content is at
        // fault. A config path that does not exist is a usage error and exits with 2.
        EXPECT_EQ(run.exitCode, 1) << c.text << "\n" << run.output;
        EXPECT_NE(run.output.find("tsubaro: error: " + path + ": " + c.fault), std::string::npos)
            << c.text << "\n"
            << run.output;
        EXPECT_EQ(Count(run.output, "ran 3 headless frames"), 0) << "no run on a bad config";
    }
    std::remove(path.c_str());
}

TEST(App, AHeadlessRunCanRecordItsSound) {
    std::string wav = ::testing::TempDir() + "/tsubaro-run.wav";
    // A recording left by an earlier test run would satisfy the checks below even if this run
    // wrote nothing.
    std::remove(wav.c_str());
    Outcome run = Tsubaro(kNoDisplay, "--headless --frames 60 --audio-wav '" + wav + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    FILE* f = std::fopen(wav.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char riff[4] = {};
    EXPECT_EQ(std::fread(riff, 1, 4, f), 4u);
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fclose(f);
    EXPECT_EQ(std::string(riff, 4), "RIFF");
    // Sixty frames of 1/60 s make one second. At 48000 samples a second and 4 bytes for each
    // stereo sample that is 192000 bytes; nine tenths of it, 172800, plus the 44-byte WAV header
    // gives a floor of 172844 and leaves room for a slightly short ending.
    EXPECT_GE(size, 44 + 48000 * 4 * 9 / 10) << "about a second of 16-bit stereo";
}

TEST(App, APlainHeadlessRunGoesFromTheSplashThroughTheMenuIntoADuel) {
    std::string trace = ::testing::TempDir() + "/tsubaro-plain.jsonl";
    std::string dataDir = ::testing::TempDir() + "/tsubaro-plain";
    std::filesystem::remove_all(dataDir);  // a first play: the lesson comes on the way
    Outcome run = Tsubaro(kNoDisplay, "--headless --trace '" + trace + "'", dataDir);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // No --frames is given, so this also pins the default length of a plain headless run.
    EXPECT_NE(run.output.find("ran 600 headless frames"), std::string::npos) << run.output;
    std::string scenes;
    if (std::FILE* f = std::fopen(trace.c_str(), "rb")) {
        char line[512];
        // A line longer than the buffer arrives in pieces, and a piece is kept if it holds the
        // scene marker. Scene lines are short enough to arrive whole.
        while (std::fgets(line, sizeof line, f))
            if (std::strstr(line, "\"ev\":\"scene\"")) scenes += line;
        std::fclose(f);
    }
    const std::string order[] = {"Boot", "Splash", "MainMenu", "GameLevel"};
    std::size_t at = 0;
    for (const std::string& name : order) {
        // Each search starts where the last name was found, so the names must appear in this
        // order, though other scenes may lie between them. Once one is missing, the position is
        // npos and the searches for the names after it fail as well.
        at = scenes.find("\"name\":\"" + name + "\"", at);
        EXPECT_NE(at, std::string::npos) << name << " in\n" << scenes;
    }
}

TEST(App, TwoAutoplayRunsWithTheSameSeedWriteTheSameTrace) {
    std::string traces[2];
    std::string outputs[2];
    for (int i = 0; i < 2; ++i) {
        traces[i] = ::testing::TempDir() + "/tsubaro-trace-" + std::to_string(i) + ".jsonl";
        // A store of its own, so that tests running beside it change nothing it reads.
        std::string dataDir = ::testing::TempDir() + "/tsubaro-same-seed-" + std::to_string(i);
        std::filesystem::remove_all(dataDir);
        Outcome run =
            Tsubaro(kNoDisplay,
                    "--headless --autoplay human --seed 5 --runs 2 --trace " + traces[i], dataDir);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(Count(run.output, "run 2: score"), 1) << run.output;
        outputs[i] = run.output.substr(run.output.find("run 1:"));
    }
    // Reads a whole file as raw bytes. A file that cannot be opened gives an empty string, which
    // the size check below turns into a failure.
    auto slurp = [](const std::string& path) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::string text;
        if (!f) return text;
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
        return text;
    };
    std::string a = slurp(traces[0]), b = slurp(traces[1]);
    // Two empty or barely started traces would be equal too, so the comparison means something
    // only with a minimum size.
    EXPECT_GT(a.size(), 1000u);
    // Compared inside EXPECT_TRUE so that a mismatch does not print both traces in full.
    EXPECT_TRUE(a == b) << "traces differ";
    EXPECT_EQ(Count(a, "\"ev\":\"gameover\""), 2);
}

TEST(App, AnAutoplayRunShowsItsSummariesAndNoChatterWhileTheLogFileGetsItAll) {
    // Headless as asked, and headless because there is no display: the console holds the
    // summaries (and the fallback's own line), never the start-up's debug lines.
    struct Case {
        std::string environment, args, firstLine;
    } cases[] = {
        {kNoDisplay, "--headless --autoplay idle --seed 2", ""},
        {kNoDisplay, "--autoplay idle --seed 2", kFallback},
    };
    for (const Case& c : cases) {
        const std::string dataDir = ::testing::TempDir() + "/tsubaro-quiet";
        const std::string logFile = ::testing::TempDir() + "/tsubaro-quiet.log";
        std::filesystem::remove_all(dataDir);
        Outcome run = Tsubaro(c.environment, c.args + " --log-file '" + logFile + "'", dataDir);
        ASSERT_EQ(run.exitCode, 0) << c.args << "\n" << run.output;
        std::string expected = "run 1: score 0, samurai defeated 0, turn reached 1";
        if (!c.firstLine.empty()) expected = c.firstLine;
        std::size_t lines = 0;
        // Walks the output line by line. A last line without a newline ends at the end of the
        // text, and stepping to end + 1 then leaves the loop.
        for (std::size_t at = 0, end; at < run.output.size(); at = end + 1, ++lines) {
            end = run.output.find('\n', at);
            if (end == std::string::npos) end = run.output.size();
            const std::string line = run.output.substr(at, end - at);
            // Searching backwards from position 0 can match only at the start, so rfind(x, 0) == 0
            // means "starts with x".
            const bool known = line.rfind("run 1: ", 0) == 0 || line.rfind(kFallback, 0) == 0;
            EXPECT_TRUE(known) << c.args << ": unexpected console line \"" << line << "\"";
        }
        // Together with the check of each line, the exact count rules out a repeated summary or
        // fallback line, which the prefix test alone would let through.
        EXPECT_EQ(lines, c.firstLine.empty() ? 1u : 2u) << c.args << "\n" << run.output;
        EXPECT_EQ(run.output.rfind(expected, 0), 0u) << c.args << "\n" << run.output;
        std::string log;
        if (std::FILE* f = std::fopen(logFile.c_str(), "rb")) {
            char buf[4096];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) log.append(buf, n);
            std::fclose(f);
        }
        EXPECT_NE(log.find("Audio: no audio device (headless run)"), std::string::npos) << log;
        EXPECT_NE(log.find("Online features off"), std::string::npos) << log;
    }
}

TEST(App, AWindowRunWritesItsTraceOrRefusesAFileItCannotWrite) {
    const std::string dir = ::testing::TempDir() + "/tsubaro-window-trace";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // SDL's offscreen driver provides a window without any display, so this takes the windowed
    // path even on a server.
    const std::string window = "SDL_VIDEODRIVER=offscreen";
    // Ends with "--trace " so that each run below appends its own path. The screenshot at frame 20
    // followed by the quit option is what ends a windowed run here.
    const std::string frames = " --unpaced --screenshot '" + dir +
                               "/shot.png' --screenshot-frame 20 "
                               "--quit-after-screenshot --trace ";
    Outcome run = Tsubaro(window, frames + "'" + dir + "/run.jsonl'", dir);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_EQ(Count(run.output, kFallback), 0) << "a window, not the headless fallback\n"
                                               << run.output;
    std::FILE* f = std::fopen((dir + "/run.jsonl").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[512] = {};
    // One byte less than the buffer is read, so the zero fill leaves a terminator and buf can be
    // used as a C string.
    std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf).rfind("{\"frame\":0,\"ev\":\"scene\",\"name\":\"Boot\"}\n", 0), 0u)
        << buf;

    Outcome refused = Tsubaro(window, frames + "/no/such/dir/run.jsonl", dir);
    EXPECT_EQ(refused.exitCode, 2) << refused.output;
    EXPECT_EQ(Count(refused.output, "cannot write the trace file /no/such/dir/run.jsonl"), 1)
        << refused.output;
}
