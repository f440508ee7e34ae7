#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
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

// Runs one replay to its end or its deadline. Thread-safe; forks from the calling thread.
ReplayResult Replay(const ReplayLimits& limits, std::string_view recording);

// The replayer the service runs: `given` when set, else `tsubaro` beside the service's own
// executable, else on PATH; empty when none is found.
std::string FindReplayer(const std::string& given);

}  // namespace tsubaro::service
