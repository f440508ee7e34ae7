#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "service/Replayer.h"
#include "service/RunJudge.h"
#include "service/RunStore.h"

namespace tsubaro::service {

struct ReplaySettings {
    ReplayLimits limits;
    JudgeSettings judge;
    unsigned workers = 2;  // replays at once in this process
    // A claim lapses after this long (its process died): the run goes back to the queue.
    std::chrono::milliseconds lease{60000};
    // A run that has taken its worker down this many times is refused.
    int maxAttempts = 3;
    // How often an idle worker looks for work queued by another process.
    std::chrono::milliseconds idlePoll{250};
};

// Threads that claim runs from the queue, replay them and store the verdicts; the runs queued
// through this process wake one at once.
class ReplayWorkers {
public:
    // `ranked` is called after a verdict put a score into the ranking.
    ReplayWorkers(RunStore& runs, ReplaySettings settings, std::function<void()> ranked);
    ~ReplayWorkers();
    ReplayWorkers(const ReplayWorkers&) = delete;
    ReplayWorkers& operator=(const ReplayWorkers&) = delete;

    void Wake();

private:
    void Work();
    bool RunOne(ReplayerChild& replayer);

    RunStore& m_runs;
    ReplaySettings m_settings;
    std::function<void()> m_ranked;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    unsigned m_pending = 0;
    bool m_stopping = false;
    std::atomic<bool> m_stop{false};  // ends the replays under way
    std::vector<std::thread> m_threads;
};

}  // namespace tsubaro::service
