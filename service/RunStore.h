#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tsubaro::service {

// What became of an uploaded run. Queued and Running wait for a replay; the others are final.
// Ranked: the replay agreed and the score entered the ranking. Agreed: it agreed, but the
// player's best of the season was already as good. Unverified: no recording came with it.
enum class RunState { Queued, Running, Ranked, Agreed, Refused, Unverified };
const char* RunStateName(RunState state);
std::optional<RunState> RunStateFromName(const std::string& name);

// An upload as the endpoint hands it to the queue.
struct RunUpload {
    int64_t playerId = 0;
    std::string tag;  // as uploaded
    std::string season;
    int32_t score = 0;
    std::string ticket;           // empty: none came
    std::string recording;        // the decoded bytes; empty: none came
    bool rankedAtUpload = false;  // counted at once (ranking "all")
};

enum class RunAdmission {
    Queued,     // waits for its replay
    Stored,     // no recording: kept, never replayed
    BadTicket,  // the ticket is unknown, used, expired or another tag's: refused, kept
    Duplicate,  // this very recording came before: refused, kept
    NotBetter,  // the player's ranked best of the season is as good: refused, kept
    Busy,       // too many of the player's runs wait for their replay: refused, kept
};

// Runs of one player that may wait for their replay at once: one client cannot fill the queue.
inline constexpr int kRunsWaitingPerPlayer = 4;

// The queue's judgement of an upload and the reason its row keeps (empty when queued), the
// checks in the order every store runs them; `notBetter` and `waiting` (the player's runs
// waiting for their replay) ask the database, so they are asked only when the earlier pass.
struct RunAdmitted {
    RunAdmission admission = RunAdmission::Queued;
    const char* reason = "";
};
RunAdmitted AdmitRun(const RunUpload& upload, bool duplicate, bool ticketIssued,
                     const std::function<bool()>& notBetter, const std::function<int()>& waiting);

// A run handed to a replay worker.
struct RunJob {
    int64_t id = 0;
    int64_t playerId = 0;
    std::string tag, season, ticket, recording;
    int32_t score = 0;
    std::optional<int64_t> ticketIssuedMs;  // the service's clock, Unix milliseconds
    int64_t uploadedMs = 0;
    int attempts = 0;  // this claim included
};

// The replay's judgement, as the worker stores it.
struct RunVerdict {
    bool agreed = false;
    std::string reason;   // why it was refused; empty when agreed
    std::string flagged;  // what the operator should look at; may be set when agreed
    std::string replay;   // the replayer's line, or what stood in for it
};

// One row of the operator's listing.
struct RunRow {
    int64_t id = 0;
    std::string uploaded;  // UTC "YYYY-MM-DD HH:MM:SS"
    RunState state = RunState::Queued;
    std::string tag, season;
    int32_t score = 0;
    int attempts = 0;
    std::string reason, flagged;
};

// Tickets and the queue of runs to replay, in the service's database, shared by every process
// on it. Every time is the database's clock, so that processes on several hosts agree.
class RunStore {
public:
    virtual ~RunStore() = default;

    // Keeps a fresh ticket for the player; older unused ones past `keep` are dropped, as are
    // tickets older than `lifeMs`.
    virtual void AddTicket(const std::string& ticket, int64_t playerId, int keep,
                           int64_t lifeMs) = 0;
    // Uses the ticket (once, for that player, within its life) and queues or keeps the upload,
    // as one step.
    virtual RunAdmission AddRun(const RunUpload& upload, int64_t ticketLifeMs) = 0;
    // The oldest run waiting, or one whose claim lapsed (its worker died): now leased for
    // `leaseMs`.
    virtual std::optional<RunJob> ClaimRun(int64_t leaseMs) = 0;
    // Stores the verdict; when agreed ranks the score as verified (better than the player's best
    // of the run's season, or equal to an unverified one) and says whether it did. A run whose
    // claim lapsed and went to another worker is left to it: false.
    virtual bool FinishRun(const RunJob& job, const RunVerdict& verdict, bool* ranked) = 0;
    // Puts a claimed run back in the queue as it was (its worker stops); false when the claim
    // was no longer this one.
    virtual bool ReleaseRun(const RunJob& job) = 0;
    // Newest first.
    virtual std::vector<RunRow> ListRuns(int limit) = 0;
};

// The database of `database` (as OpenStorage reads it); null for a SQLite database in memory,
// which another connection cannot see.
std::unique_ptr<RunStore> OpenRunStore(const std::string& database,
                                       const std::filesystem::path& defaultFile, size_t pool = 4);

}  // namespace tsubaro::service
