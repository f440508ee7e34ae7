// The child a replay runs in: what it can reach and how it is stopped. The replayer here is a
// shell script that reports what it sees, so that each limit is looked at from inside.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "service/Replayer.h"

namespace {

namespace fs = std::filesystem;
using tsubaro::service::Replay;
using tsubaro::service::ReplayLimits;
using tsubaro::service::ReplayResult;

class ReplayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = std::getenv("TEST_TMPDIR");
        m_dir = fs::path(tmp ? tmp : fs::temp_directory_path().string()) /
                ("replayer-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // A replayer that runs `body` (sh) with the recording's path as $2.
    ReplayLimits Script(const std::string& body) {
        const fs::path file = m_dir / "replayer.sh";
        std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(file, fs::perms::owner_all);
        ReplayLimits limits;
        limits.program = file.string();
        limits.deadline = std::chrono::seconds(20);
        limits.cpuSeconds = 7;
        limits.memoryBytes = uint64_t{900} << 20;
        limits.openFiles = 40;
        return limits;
    }

    fs::path m_dir;
};

TEST_F(ReplayerTest, TheReplayerSeesOnlyTheRecordingAndItsLimits) {
    const auto limits = Script(
        "printf '%s|' \"$1\" \"$(cat \"$2\")\"\n"
        // The environment, less what the shell itself sets.
        "printf '%s|' \"$(env | grep -v -e '^PWD=' -e '^SHLVL=' -e '^_=' | sort | tr '\\n' ' ')\"\n"
        "printf '%s|' \"$(awk -F: 'NR > 2 { gsub(/ /, \"\", $1); print $1 }' /proc/net/dev)\"\n"
        "awk '/^Max (cpu time|file size|open files|address space)/ { printf \"%s \", $(NF-2) }' "
        "/proc/self/limits\n"
        "printf '|%s\\n' \"$(ls /proc/self/fd | wc -l)\"\n");
    const ReplayResult r = Replay(limits, "RECORDED BYTES");
    ASSERT_EQ(r.end, ReplayResult::End::Answered) << r.error;
    EXPECT_EQ(r.exitCode, 0);
    std::string line = r.line;
    const auto field = [&line] {
        const size_t bar = line.find('|');
        std::string f = line.substr(0, bar);
        line = bar == std::string::npos ? "" : line.substr(bar + 1);
        return f;
    };
    EXPECT_EQ(field(), "--verify-run");
    EXPECT_EQ(field(), "RECORDED BYTES") << "the recording, read through its path";
    EXPECT_EQ(field(), "SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy ");
    const std::string interfaces = field();
    if (r.networkIsolated) {
        EXPECT_EQ(interfaces, "lo") << "a namespace of its own holds only a loopback";
    } else {
        ADD_FAILURE() << "this kernel gave the replay no network namespace of its own; "
                         "interfaces seen: "
                      << interfaces;
    }
    // CPU seconds, file size, open files, address space in bytes.
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(field(), "7 0 40 unlimited ");
#else
    EXPECT_EQ(field(), "7 0 40 " + std::to_string(uint64_t{900} << 20) + " ");
#endif
    // stdin, stdout, stderr, the recording, and the one ls opens for its listing.
    EXPECT_LE(std::stoi(line), 5) << "descriptors of the service leak into the replay";
}

TEST_F(ReplayerTest, AReplayPastItsDeadlineOrItsCpuTimeIsKilled) {
    auto sleeper = Script("sleep 30 & sleep 30; echo late");
    sleeper.deadline = std::chrono::milliseconds(300);
    const auto start = std::chrono::steady_clock::now();
    const ReplayResult slow = Replay(sleeper, "x");
    EXPECT_EQ(slow.end, ReplayResult::End::TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(slow.line.empty());

    auto spinner = Script("while :; do :; done");
    spinner.cpuSeconds = 1;
    const ReplayResult busy = Replay(spinner, "x");
    EXPECT_EQ(busy.end, ReplayResult::End::OutOfCpu);
    EXPECT_GE(busy.cpuSeconds, 0.5);  // it spun until the limit, not the deadline

    const ReplayResult crashed = Replay(Script("kill -SEGV $$"), "x");
    EXPECT_EQ(crashed.end, ReplayResult::End::Crashed);
    EXPECT_EQ(crashed.signal, SIGSEGV);

    // The service stopping: the replay under way ends at once.
    std::atomic<bool> stop{false};
    auto stopped = Script("sleep 30");
    stopped.stop = &stop;
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(Replay(stopped, "x").end, ReplayResult::End::Stopped);
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));

    ReplayLimits missing;
    missing.program = (m_dir / "no-such-replayer").string();
    const ReplayResult none = Replay(missing, "x");
    EXPECT_EQ(none.end, ReplayResult::End::NotStarted);
    EXPECT_NE(none.error.find("no-such-replayer"), std::string::npos) << none.error;
}

TEST_F(ReplayerTest, AReplayerThatWritesAFileOrTalksOnGetsNowhere) {
    const fs::path out = m_dir / "written";
    const ReplayResult writer =
        Replay(Script("echo bytes > " + out.string() + "; echo \"{\\\"written\\\":$?}\""), "x");
    // The first byte written ends it (SIGXFSZ).
    EXPECT_EQ(writer.end, ReplayResult::End::Crashed);
    EXPECT_EQ(writer.signal, SIGXFSZ);
    EXPECT_TRUE(!fs::exists(out) || fs::file_size(out) == 0);

    // Only the first line counts, and an endless answer is cut short.
    const ReplayResult talker = Replay(Script("echo first; yes"), "x");
    EXPECT_EQ(talker.line, "first");
}

}  // namespace
