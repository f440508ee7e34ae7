#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace tsubaro::service {

// What a replay may use. A recording is hostile until its replay says otherwise: the replayer
// runs in a child with no network, no display, no audio device, an empty environment and these
// limits, and is killed at the deadline.
struct ReplayLimits {
    std::string program;  // the game binary, run as PROGRAM --verify-run FILE
    std::chrono::milliseconds deadline{20000};
    unsigned cpuSeconds = 10;
    uint64_t memoryBytes = uint64_t{1} << 30;  // address space; 0: none
    uint64_t fileBytes = 0;                    // it writes no file
    unsigned openFiles = 64;
    // A replayer that stays (ReplayerChild) is started again after this many runs; 0: each run
    // has a process of its own (Replay).
    unsigned runsPerChild = 500;
    // Set when the service stops: the replay is killed at once and counts for nothing.
    const std::atomic<bool>* stop = nullptr;
};

struct ReplayResult {
    enum class End { Answered, TimedOut, OutOfCpu, Crashed, NotStarted, Stopped };
    End end = End::NotStarted;
    std::string line;  // the first line of its standard output, when it answered
    int exitCode = -1;
    int signal = 0;
    bool networkIsolated = false;  // it ran in a network namespace of its own
    double cpuSeconds = 0;
    std::string error;  // why it did not start
};

// Runs one replay to its end or its deadline in a child of its own, PROGRAM --verify-run FILE.
// Thread-safe; forks from the calling thread.
ReplayResult Replay(const ReplayLimits& limits, std::string_view recording);

// One replayer child that stays, PROGRAM --verify-runs, under the same isolation and limits,
// given run after run; it pays the game's start once, not for every run. Each run has the
// deadline and CPU seconds of `limits` to itself: past either, the child is killed and the next
// run starts another, as does a child that crashed, ended, said more than its answer or did its
// `runsPerChild`. Its answers are numbered: a line without this run's number is not taken for
// the answer, and the run is given to a fresh child. One per thread; it forks from the thread that
// calls Replay, and its child dies with that thread.
class ReplayerChild {
public:
    explicit ReplayerChild(ReplayLimits limits);
    ~ReplayerChild();
    ReplayerChild(const ReplayerChild&) = delete;
    ReplayerChild& operator=(const ReplayerChild&) = delete;

    ReplayResult Replay(std::string_view recording);
    unsigned starts() const { return m_starts; }  // children started so far

private:
    ReplayResult Attempt(std::string_view recording, std::chrono::steady_clock::time_point started,
                         bool& unasked);
    bool Start(ReplayResult& result);
    void End(ReplayResult& result);
    double CpuSeconds() const;

    ReplayLimits m_limits;
    int m_pid = -1;
    int m_socket = -1;
    clockid_t m_clock{};
    unsigned long m_cpuHard = 0;
    unsigned m_runs = 0, m_starts = 0;
    bool m_isolated = false;
};

// The replayer the service runs: `given` when set, else `tsubaro` beside the service's own
// executable, else on PATH; empty when none is found.
std::string FindReplayer(const std::string& given);

}  // namespace tsubaro::service
