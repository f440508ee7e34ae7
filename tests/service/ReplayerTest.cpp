// The child a replay runs in: what it can reach and how it is stopped. The replayer here is a
// shell script that reports what it sees, so that each limit is looked at from inside.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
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

namespace {

// A replayer that stays, spoken to as the workers speak to it: `take` reads one request (its
// length, then its bytes, into $request), counts it in $n, and ends the script at the end of the
// input. Each answer starts with its request's number.
class ReplayerChildTest : public ReplayerTest {
protected:
    ReplayLimits Bash(const std::string& body) {
        ReplayLimits limits = Script(body);
        const fs::path file = limits.program;
        std::ofstream(file) << "#!/bin/bash\n"
                            << "n=0; take() { local size; size=$(head -c 4 | od -An -tu4);"
                               " [ -n \"$size\" ] || exit 0; request=$(head -c $size);"
                               " n=$((n + 1)); }\n"
                            << body << "\n";
        return limits;
    }
};

TEST_F(ReplayerChildTest, TheChildSeesOnlyItsRequestsAndItsLimits) {
    auto limits = Bash(
        "take\n"
        "printf '%s ' $n; printf '%s|' \"$1\" \"$(env | grep -v -e '^PWD=' -e '^SHLVL=' -e '^_=' | "
        "sort | tr "
        "'\\n' ' ')\"\n"
        "printf '%s|' \"$(awk -F: 'NR > 2 { gsub(/ /, \"\", $1); print $1 }' /proc/net/dev)\"\n"
        "awk '/^Max (cpu time|file size|open files|address space)/ { printf \"%s \", $(NF-2) }' "
        "/proc/$$/limits\n"
        "printf '|%s %s\\n' \"$(ls /proc/self/fd | wc -l)\" \"$(ls /proc/self/fd | tr '\\n' ' "
        "')\"\n"
        "while take; do echo \"$n again\"; done");
    tsubaro::service::ReplayerChild child(limits);
    const ReplayResult r = child.Replay("RECORDED BYTES");
    ASSERT_EQ(r.end, ReplayResult::End::Answered) << r.error;
    std::string line = r.line;
    const auto field = [&line] {
        const size_t bar = line.find('|');
        std::string f = line.substr(0, bar);
        line = bar == std::string::npos ? "" : line.substr(bar + 1);
        return f;
    };
    EXPECT_EQ(field(), "--verify-runs");
    EXPECT_EQ(field(), "SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy ");
    EXPECT_EQ(field(), "lo") << "a namespace of its own holds only a loopback";
    EXPECT_TRUE(r.networkIsolated);
    // CPU seconds: what it has used, rounded up, plus a run's 7.
    std::istringstream limitsSeen(field());
    unsigned cpu = 0;
    std::string fileSize, openFiles, addressSpace;
    limitsSeen >> cpu >> fileSize >> openFiles >> addressSpace;
    EXPECT_GE(cpu, 7u);
    EXPECT_LE(cpu, 8u);
    EXPECT_EQ(fileSize, "0");
    EXPECT_EQ(openFiles, "40");
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(addressSpace, std::to_string(uint64_t{900} << 20));
#endif
    // stdin and stdout (one socket), stderr, and the one ls opens for its listing.
    EXPECT_LE(std::stoi(line), 4) << "descriptors of the service leak into the replay: " << line;
    EXPECT_EQ(child.Replay("x").line, "again");
    EXPECT_EQ(child.starts(), 1u);
}

TEST_F(ReplayerChildTest, ARunThatFailsItsChildFailsOnlyItself) {
    using End = ReplayResult::End;
    // Each child answers its first request, then does what the second asks of it.
    auto limits = Bash(
        "take; echo \"$n first\"\n"
        "take\n"
        "case \"$request\" in\n"
        "  s) sleep 30 ;;\n"
        "  c) while :; do :; done ;;\n"
        "  k) kill -SEGV $$ ;;\n"
        "  q) exit 3 ;;\n"
        "  t) printf '%s one\\ntwo\\n' $n ;;\n"
        "  u) echo \"{\\\"ok\\\":true}\" ;;\n"
        "  *) echo \"$n second\" ;;\n"
        "esac\n"
        "while take; do echo \"$n later\"; done");
    limits.cpuSeconds = 1;
    struct Case {
        const char* request;
        End end;
        const char* line;
        int deadline;                // seconds; the spinner's wide, for a loaded machine
        const char* next = "first";  // the next run's answer
    } cases[] = {
        {"s", End::TimedOut, "", 2},
        {"c", End::OutOfCpu, "", 60},
        {"k", End::Crashed, "", 20},
        {"q", End::Answered, "", 20},
        {"t", End::Answered, "one", 20},
        // Its line is not this run's answer: the run goes to a fresh child, which keeps on.
        {"u", End::Answered, "first", 20, "second"},
    };
    for (const Case& c : cases) {
        limits.deadline = std::chrono::seconds(c.deadline);
        tsubaro::service::ReplayerChild child(limits);
        ASSERT_EQ(child.Replay("x").line, "first") << c.request;
        const ReplayResult r = child.Replay(c.request);
        EXPECT_EQ(r.end, c.end) << c.request;
        EXPECT_EQ(r.line, c.line) << c.request;
        // The next run has a child of its own, which answers it as its first.
        const ReplayResult next = child.Replay("x");
        EXPECT_EQ(next.end, End::Answered) << c.request;
        EXPECT_EQ(next.line, c.next) << c.request << ": the failed run's child answered";
        EXPECT_EQ(child.starts(), 2u) << c.request;
    }
}

TEST_F(ReplayerChildTest, EachRunHasItsOwnCpuTimeAndAChildHasItsShareOfRuns) {
    // Each answer takes 0.6 s of CPU: three of them are more than one run's second.
    auto limits = Bash(
        "spin() { local s; while :; do read -r -a s < /proc/$$/stat;"
        " [ $((s[13] + s[14])) -ge $1 ] && return; done; }\n"
        "ticks=$(getconf CLK_TCK)\n"
        "while take; do spin $((n * ticks * 6 / 10)); echo \"$n run $n\"; done");
    limits.cpuSeconds = 1;
    limits.runsPerChild = 3;
    tsubaro::service::ReplayerChild child(limits);
    for (const char* expected : {"run 1", "run 2", "run 3", "run 1"}) {
        const ReplayResult r = child.Replay("x");
        EXPECT_EQ(r.end, ReplayResult::End::Answered) << expected;
        EXPECT_EQ(r.line, expected);
        EXPECT_GE(r.cpuSeconds, 0.3) << expected;
        EXPECT_LT(r.cpuSeconds, 1.0) << expected << ": a run counts only its own CPU time";
    }
    EXPECT_EQ(child.starts(), 2u);
}

TEST_F(ReplayerChildTest, TheServiceStoppingEndsTheRunAtOnce) {
    std::atomic<bool> stop{false};
    auto limits = Bash("take; sleep 30");
    limits.stop = &stop;
    tsubaro::service::ReplayerChild child(limits);
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(child.Replay("x").end, ReplayResult::End::Stopped);
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
}

}  // namespace
