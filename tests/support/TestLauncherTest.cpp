// The launcher ctest runs every test through: what a test leaves running, and what that
// started in turn, ends with the test however the test ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scripts/PlayTree.h"
#include "service/ServiceProcess.h"
#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool Running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const size_t close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z';
}

// The live processes, other than this one, whose command line names `marker` or whose working
// folder is in it; each as "pid: command line".
std::vector<std::string> Marked(const std::string& marker) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        const pid_t pid = std::atoi(name.c_str());
        if (pid <= 0 || pid == ::getpid() || !Running(pid)) continue;
        std::ifstream in(entry.path() / "cmdline");
        std::string command((std::istreambuf_iterator<char>(in)), {});
        for (char& c : command) {
            if (c == '\0') c = ' ';
        }
        std::error_code error;
        const std::string cwd = fs::read_symlink(entry.path() / "cwd", error).string();
        if (command.find(marker) != std::string::npos || cwd.rfind(marker, 0) == 0)
            found.push_back(name + ": " + command);
    }
    return found;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
}

std::vector<pid_t> PidsIn(const fs::path& file) {
    std::ifstream in(file);
    std::vector<pid_t> pids;
    for (pid_t pid; in >> pid;) pids.push_back(pid);
    return pids;
}

TEST(TestLauncher, EndsWhatATestLeftAndReturnsTheTestsOwnStatus) {
    struct Case {
        const char* what;
        const char* script;  // a test, in sh: appends the pids it leaves to $PIDS
        int stopWith;        // a signal for the launcher once they run, as ctest stops one
        int status;          // the launcher's exit status
    } cases[] = {
        {"a test that aborts with its child's child running",
         "sleep 300 & echo $! >>\"$PIDS\"; kill -ABRT $$", 0, 128 + SIGABRT},
        {"a test that fails, leaving a process in a session of its own that ignores SIGTERM",
         "setsid sh -c 'trap \"\" TERM; echo $$ >>\"$PIDS\"; exec sleep 300' &\n"
         "while [ ! -s \"$PIDS\" ]; do sleep 0.01; done; exit 3",
         0, 3},
        {"a test that passes, leaving a process held stopped",
         "sleep 300 & p=$!; kill -STOP $p; echo $p >>\"$PIDS\"", 0, 0},
        {"a test still running when ctest stops the launcher",
         "sleep 300 & echo $! >>\"$PIDS\"; wait", SIGTERM, 128 + SIGTERM},
    };
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("tsubaro-launcher-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path pids = dir / ("pids-" + std::to_string(n++));
        fs::remove(pids);
        test_support::ChildProcess launcher(
            "test-launcher", {TSUBARO_TEST_LAUNCHER, "/bin/sh", "-c", c.script},
            {test_support::Stream::ToNull(), {}, {}, {{"PIDS", pids.string()}}});
        launcher.LeaveGroupOnExit();
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (PidsIn(pids).empty() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(5ms);
        const std::vector<pid_t> left = PidsIn(pids);
        ASSERT_FALSE(left.empty()) << "the test wrote no pid to " << pids << " in 10 s";
        if (c.stopWith) ::kill(launcher.Pid(), c.stopWith);
        EXPECT_EQ(launcher.Wait(20s).code, c.status);
        for (pid_t pid : left) EXPECT_FALSE(Running(pid)) << "pid " << pid << " still runs";
    }
    fs::remove_all(dir);
}

// Run only by the test below, through the launcher: a service, a game and a play command (with
// the service and the game it starts) running, then the test binary crashes.
TEST(TestLauncherCrash, DISABLED_CrashesWithAServiceAGameAndAPlayScriptRunning) {
    const char* at = std::getenv("TSUBARO_CRASH_DIR");
    ASSERT_NE(at, nullptr) << "run by TestLauncher.ACrashedTestLeavesNoProcessBehind";
    const fs::path dir = at;
    service_test::ServeProcess service;
    service.Start(dir / "service", {"--plain-http"});
    test_support::ChildProcess game(
        "tsubaro",
        {TSUBARO_BINARY, "--headless", "--autoplay", "perfect", "--max-turns", "1000000",
         "--data-dir", (dir / "game").string()},
        {test_support::Stream::ToNull(),
         test_support::Stream::ToNull(),
         {},
         {{"SDL_AUDIODRIVER", "dummy"}}});
    play_test::PlayTree tree(dir);
    auto play = tree.Start(std::string(play_test::kHelpers) + R"sh(
long 1 >o1 2>e1 & owner=$!
wait_for '[ -s $data/client.json ] && game_of $owner >/dev/null' && touch up
wait
)sh");
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!fs::exists(tree.root / "up") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(tree.root / "up")) << "the play command started no game in 30 s";
    std::cout << "running before the crash:\n" << Lines(Marked(dir.string())) << std::flush;
    std::abort();
}

TEST(TestLauncher, ACrashedTestLeavesNoProcessBehind) {
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("tsubaro-crash-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    test_support::ChildProcess crashing(
        "the crashing test",
        {TSUBARO_TEST_LAUNCHER, fs::read_symlink("/proc/self/exe").string(),
         "--gtest_also_run_disabled_tests", "--gtest_filter=TestLauncherCrash.*"},
        {test_support::Stream::Captured(),
         test_support::Stream::Captured(),
         {},
         {{"TSUBARO_CRASH_DIR", dir.string()}}});
    crashing.LeaveGroupOnExit();
    // The output closes once the last process holding it is gone.
    const std::string out = crashing.ReadOutput(90s);
    EXPECT_EQ(crashing.Wait(20s).code, 128 + SIGABRT) << out;
    // What ran: the service, the game, and of the play command its shells, service and game.
    const size_t from = std::min(out.find("running before"), out.size());
    const std::string before = out.substr(from, out.find("test-launcher:", from) - from);
    for (const char* what :
         {"tsubaro --headless", "scenario.sh", "play.sh", "build/release/app/tsubaro --online"}) {
        EXPECT_NE(before.find(what), std::string::npos) << what << " was not running\n" << out;
    }
    size_t services = 0;
    for (size_t at = before.find("tsubaro-service serve"); at != std::string::npos;
         at = before.find("tsubaro-service serve", at + 1))
        ++services;
    EXPECT_EQ(services, 2u) << "the test's service and the play command's\n" << out;
    EXPECT_EQ(Lines(Marked(dir.string())), "") << "left running after the crash";
    fs::remove_all(dir);
}

}  // namespace
