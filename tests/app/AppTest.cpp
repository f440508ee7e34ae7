#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

struct Outcome {
    int exitCode = -1;
    std::string output;  // standard output and error together
};

// libdbus keeps a buffer past SDL_Quit when SDL's video starts; the sanitizer build of the
// game would report it as ours.
std::string LeakSuppressions() {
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
    static const std::string suppressions = LeakSuppressions();
    std::string command =
        "env " + environment + " SDL_AUDIODRIVER=dummy LSAN_OPTIONS=suppressions='" + suppressions +
        "' '" + std::string(TSUBARO_BINARY) + "' --data-dir '" + dataDir + "' " + args + " 2>&1";
    Outcome run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 512> buffer;
    while (std::fgets(buffer.data(), buffer.size(), pipe)) run.output += buffer.data();
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

constexpr const char* kNoDisplay = "-u DISPLAY -u WAYLAND_DISPLAY";
constexpr const char* kFallback = "tsubaro: no display found; running headless autoplay";

}  // namespace

TEST(App, WithoutADisplayTheGameSaysSoOnceAndPlaysHeadless) {
    // No display named, and one named that is not there.
    for (const char* environment : {kNoDisplay, "-u WAYLAND_DISPLAY DISPLAY=:4271"}) {
        Outcome run = Tsubaro(environment, "--autoplay idle");
        EXPECT_EQ(run.exitCode, 0) << environment << "\n" << run.output;
        EXPECT_EQ(Count(run.output, kFallback), 1) << environment << "\n" << run.output;
        EXPECT_EQ(Count(run.output, "run 1: score 0, samurai defeated 0"), 1) << run.output;
    }
}

TEST(App, CommandLinesAndTheirOutcomes) {
    struct Case {
        const char* args;
        int exitCode;
        const char* shows;
    } cases[] = {
        {"--headless --frames 3 --seed 7", 0, "ran 3 headless frames (seed 7)"},
        {"--headless --frames -1", 105, "--frames"},
        {"--headless --config /no/such/file", 105, "--config"},
        {"--window-size big", 2, "--window-size"},
        {"--headless --frames 2 --audio-wav /no/such/dir/x.wav", 1, "cannot write"},
        {"--help", 0, "--screenshot-frame"},
    };
    for (const Case& c : cases) {
        Outcome run = Tsubaro(kNoDisplay, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.shows), std::string::npos) << c.args << "\n" << run.output;
        EXPECT_EQ(Count(run.output, kFallback), 0) << c.args;
    }
}

TEST(App, AHeadlessRunCanRecordItsSound) {
    std::string wav = ::testing::TempDir() + "/tsubaro-run.wav";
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
    EXPECT_GE(size, 44 + 48000 * 4 * 9 / 10) << "about a second of 16-bit stereo";
}

TEST(App, APlainHeadlessRunGoesFromTheSplashThroughTheMenuIntoADuel) {
    std::string trace = ::testing::TempDir() + "/tsubaro-plain.jsonl";
    std::string dataDir = ::testing::TempDir() + "/tsubaro-plain";
    std::filesystem::remove_all(dataDir);  // a first play: the lesson comes on the way
    Outcome run = Tsubaro(kNoDisplay, "--headless --trace '" + trace + "'", dataDir);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("ran 600 headless frames"), std::string::npos) << run.output;
    std::string scenes;
    if (std::FILE* f = std::fopen(trace.c_str(), "rb")) {
        char line[512];
        while (std::fgets(line, sizeof line, f))
            if (std::strstr(line, "\"ev\":\"scene\"")) scenes += line;
        std::fclose(f);
    }
    const std::string order[] = {"Boot", "Splash", "MainMenu", "GameLevel"};
    std::size_t at = 0;
    for (const std::string& name : order) {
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
    EXPECT_GT(a.size(), 1000u);
    EXPECT_TRUE(a == b) << "traces differ";
    EXPECT_EQ(Count(a, "\"ev\":\"gameover\""), 2);
}
