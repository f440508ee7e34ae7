/*
 * Worker threads claim runs from the run store, replay each in a child process, judge the outcome
 * and store the verdict. The pending count is only a hint that makes an idle worker look sooner
 * than its poll; the store decides whether there is work. Shutdown raises the flag that waits
 * check, then the one that replays check, and joins the threads.
 */
#include "service/ReplayWorkers.h"

#include <fmt/format.h>

#include "service/Log.h"
#include "service/Storage.h"

namespace tsubaro::service {

ReplayWorkers::ReplayWorkers(RunStore& runs, ReplaySettings settings, std::function<void()> ranked)
    : m_runs(runs), m_settings(std::move(settings)), m_ranked(std::move(ranked)) {
    // Set before any thread starts: each worker's replayer copies the limits, and this pointer
    // with them.
    m_settings.limits.stop = &m_stop;
    m_settings.judge.deadlineSeconds =
        std::chrono::duration<double>(m_settings.limits.deadline).count();
    for (unsigned i = 0; i < m_settings.workers; ++i) m_threads.emplace_back([this] { Work(); });
}

ReplayWorkers::~ReplayWorkers() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so a worker between testing its wait condition and sleeping cannot
        // miss the notification.
        m_stopping = true;
    }
    m_stop = true;
    m_wake.notify_all();
    for (auto& t : m_threads) t.join();
}

void ReplayWorkers::Wake() {
    {
        std::lock_guard lock(m_mutex);
        ++m_pending;
    }
    m_wake.notify_one();
}

void ReplayWorkers::Work() {
    // Each worker keeps its own replayer, which pays the game's start once for many runs.
    ReplayerChild replayer(m_settings.limits);
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            if (m_stopping) return;
            // Taken before the claim, so a wake that arrives during a replay still leads to
            // another look.
            if (m_pending > 0) --m_pending;
        }
        bool worked = false;
        try {
            worked = RunOne(replayer);
        } catch (const std::exception& e) {
            log::Write(log::Level::Error, "replay",
                       fmt::format("the run queue failed: {}", e.what()));
        }
        if (worked) continue;  // more may wait
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, m_settings.idlePoll, [&] { return m_stopping || m_pending > 0; });
    }
}

bool ReplayWorkers::RunOne(ReplayerChild& replayer) {
    auto job = m_runs.ClaimRun(m_settings.lease.count());
    if (!job) return false;
    RunVerdict verdict;
    // With a limit of 3, the fourth claim is refused without a replay, and the reason says 3
    // times.
    if (job->attempts > m_settings.maxAttempts) {
        verdict.reason = fmt::format("its replay took its worker down {} times", job->attempts - 1);
    } else {
        const ReplayResult replay = replayer.Replay(job->recording);
        if (replay.end == ReplayResult::End::Stopped) {
            // Another process, or this one's next start, replays it.
            m_runs.ReleaseRun(*job);
            // m_stopping was set before m_stop, so the wait in Work ends at once and the thread
            // returns.
            return false;
        }
        verdict = Judge(*job, replay, m_settings.judge);
    }
    bool ranked = false;
    const bool finished = m_runs.FinishRun(*job, verdict, &ranked);
    if (finished) {
        log::Write(log::Level::Info, "replay",
                   fmt::format("run {} of {} ({}): {}{}", job->id, job->tag, job->score,
                               verdict.agreed ? (ranked ? "ranked" : "agreed, not better")
                                              : "refused: " + verdict.reason,
                               verdict.flagged.empty() ? "" : "; flagged: " + verdict.flagged));
    }
    if (ranked && m_ranked) m_ranked();
    return true;
}

}  // namespace tsubaro::service
