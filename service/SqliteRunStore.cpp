// The run queue on SQLite: a connection of its own on the service's file. SQLite has one writer
// at a time, so a claim is a plain write transaction.
#include "service/SqliteRunStore.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

#include "engine/net/Cipher.h"
#include "service/RunSchema.h"
#include "service/RunStore.h"
#include "service/SqliteStorage.h"
#include "service/Storage.h"

namespace tsubaro::service {

namespace {

// The Unix epoch is Julian day 2440587.5 and a day has 86400000 ms, so Julian day 2440588.5 gives
// 86400000. The text is pasted into the statements, which keeps all times on the database's clock.
constexpr const char* kNowMs = "CAST((julianday('now') - 2440587.5) * 86400000.0 AS INTEGER)";

// One prepared statement, finalised at the end of its scope, or of the full expression when it is
// a temporary. Failures become StorageError. Parameters count from 1, columns from 0.
class Stmt {
public:
    Stmt(sqlite3* db, const std::string& sql) : m_db(db) {
        // When the constructor throws, the destructor does not run; nothing leaks, because a
        // failed prepare leaves the statement null.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK) Fail("prepare");
    }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& Bind(int i, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary string may be bound and be
        // gone before Step.
        Check(sqlite3_bind_text(m_stmt, i, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Stmt& Blob(int i, const std::string& bytes) {
        // Empty bytes are stored as NULL. The UNIQUE digest column accepts many NULLs, but would
        // accept an empty blob only once.
        if (bytes.empty()) {
            Check(sqlite3_bind_null(m_stmt, i));
        } else {
            Check(sqlite3_bind_blob64(m_stmt, i, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
        }
        return *this;
    }
    Stmt& Bind(int i, int64_t value) {
        Check(sqlite3_bind_int64(m_stmt, i, value));
        return *this;
    }
    Stmt& Null(int i) {
        Check(sqlite3_bind_null(m_stmt, i));
        return *this;
    }
    // True when a row is ready to be read, false when the statement has finished; anything else
    // throws.
    bool Step() {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        Fail("step");
    }
    int64_t Int(int c) { return sqlite3_column_int64(m_stmt, c); }
    bool IsNull(int c) { return sqlite3_column_type(m_stmt, c) == SQLITE_NULL; }
    std::string Text(int c) {
        // Serves text and blob columns alike and keeps embedded zero bytes, as the length comes
        // from SQLite. NULL and an empty value both give an empty string, so a caller that must
        // tell them apart asks IsNull.
        const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, c));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(m_stmt, c))) : "";
    }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK) Fail("bind");
    }
    [[noreturn]] void Fail(const char* what) {
        throw StorageError(fmt::format("sqlite runs {}: {}", what, sqlite3_errmsg(m_db)));
    }
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

void Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message belongs to SQLite and is copied before it is freed, because the throw leaves
        // no later chance to free it.
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw StorageError("sqlite runs: " + message);
    }
}

// Two locks divide the work: one guards the connection and its transaction, the other the list of
// uploads waiting for a batch. A claim is identified by the run's id together with its `attempts`,
// which ClaimRun raises and FinishRun and ReleaseRun compare.
class SqliteRunStore final : public RunStore {
    // One AddRun call's entry in the batch list. It lives on that caller's stack and refers to the
    // caller's upload, which holds because the caller waits until `done` is set.
    struct QueuedUpload {
        const RunUpload& upload;
        int64_t ticketLifeMs;
        std::string digest;
        RunAdmission admission = RunAdmission::Stored;
        std::exception_ptr error;
        bool done = false;
    };

    // The store's one connection, one transaction at a time.
    template <typename Body>
    auto Transaction(Body&& body) {
        std::lock_guard lock(m_mutex);
        // IMMEDIATE takes the write lock at the start. What the body reads therefore stays true
        // until its own writes, and no other writer can come between a check and its insert.
        Exec(m_db, "BEGIN IMMEDIATE");
        m_rolledBack = false;
        try {
            auto result = body();
            // A body that has rolled back by itself sets m_rolledBack; a COMMIT would then fail
            // for want of an open transaction.
            if (!m_rolledBack) Exec(m_db, "COMMIT");
            return result;
        } catch (...) {
            // SQLite ends the transaction itself on some errors, and then autocommit is on again
            // and there is nothing to roll back. The plain sqlite3_exec ignores a failure here, so
            // that the first exception is the one that travels on.
            if (!sqlite3_get_autocommit(m_db))
                sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

public:
    explicit SqliteRunStore(const std::filesystem::path& file) {
        // Without the CREATE flag a missing file is an error, not a new empty database. NOMUTEX
        // leaves out SQLite's own locking of the connection, so every use of m_db has to hold
        // m_mutex.
        if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // SQLite may hand out a handle even when opening fails. Its message must be read
            // before the close, and the close must happen here because the destructor does not run
            // after a throw.
            const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
            sqlite3_close(m_db);
            throw StorageError(fmt::format("cannot open {}: {}", file.string(), message));
        }
        WaitForOtherWriters(m_db);
        Exec(m_db, "PRAGMA synchronous = FULL");
        // SQLite sets this per connection; the cascading references to `players` in the run tables
        // depend on it.
        Exec(m_db, "PRAGMA foreign_keys = ON");
    }
    ~SqliteRunStore() override { sqlite3_close(m_db); }

    void AddTicket(const std::string& ticket, int64_t playerId, int keep, int64_t lifeMs) override {
        Transaction([&] {
            Stmt(m_db, fmt::format("DELETE FROM run_tickets WHERE issued_ms < {} - ?1", kNowMs))
                .Bind(1, lifeMs)
                .Step();
            // Leaves room for the ticket inserted next: with `keep` 8 the 7 newest stay and the
            // new one makes 8. `keep` must be at least 1, since 0 would give LIMIT -1, which
            // SQLite reads as no limit.
            Stmt(m_db,
                 "DELETE FROM run_tickets WHERE player_id = ?1 AND ticket NOT IN "
                 "(SELECT ticket FROM run_tickets WHERE player_id = ?1 "
                 " ORDER BY issued_ms DESC LIMIT ?2)")
                .Bind(1, playerId)
                .Bind(2, static_cast<int64_t>(keep - 1))
                .Step();
            Stmt(m_db, fmt::format("INSERT INTO run_tickets (ticket, player_id, issued_ms) "
                                   "VALUES (?1, ?2, {})",
                                   kNowMs))
                .Bind(1, ticket)
                .Bind(2, playerId)
                .Step();
            // Transaction stores the body's result in a variable, so the body has to return some
            // value.
            return true;
        });
    }

    // Uploads share commits (under --ranking all every stored score brings one): whoever finds
    // none running takes all that queued into one transaction, each under a savepoint of its
    // own, so that one failing undoes only itself. A lost transaction fails them all.
    RunAdmission AddRun(const RunUpload& upload, int64_t ticketLifeMs) override {
        // The digest is computed before any lock is taken, so hashing a long recording holds up no
        // other upload.
        QueuedUpload queued{upload,
                            ticketLifeMs,
                            upload.recording.empty() ? std::string() : Digest(upload.recording),
                            RunAdmission::Stored,
                            nullptr,
                            false};
        std::unique_lock lock(m_uploadsMutex);
        m_uploads.push_back(&queued);
        // Each caller either waits for the running batch or runs the next one itself. If A is
        // writing while B and C queue up, the first of them to wake takes both entries, and the
        // other later finds its own `done`.
        while (!queued.done) {
            if (m_adding) {
                m_added.wait(lock);
                continue;
            }
            m_adding = true;
            std::vector<QueuedUpload*> batch(m_uploads.begin(), m_uploads.end());
            m_uploads.clear();
            // The list is unlocked while the database works, so that further uploads can queue for
            // the next batch. m_adding keeps a second batch from starting meanwhile.
            lock.unlock();
            AddBatch(batch);
            lock.lock();
            // Set under the lock again, after admission and error are written, so a waiter that
            // sees `done` also sees its result. After this its entry may vanish with its stack
            // frame.
            for (QueuedUpload* each : batch) each->done = true;
            m_adding = false;
            m_added.notify_all();
        }
        // Raises the failure in the thread whose upload it concerns, not just in the one that ran
        // the batch.
        if (queued.error) std::rethrow_exception(queued.error);
        return queued.admission;
    }

    std::optional<RunJob> ClaimRun(int64_t leaseMs) override {
        return Transaction([&]() -> std::optional<RunJob> {
            // Takes the lowest id that is queued, or running with a lease in the past. The
            // seemingly redundant `state IN` repeats the condition of the partial index
            // runs_waiting, so that SQLite can use it. Raising `attempts` gives this claim its own
            // number: a run claimed once, lapsed and claimed again goes from 1 to 2, and the first
            // worker's 1 no longer matches.
            Stmt claim(
                m_db, fmt::format("UPDATE runs SET state = 'running', lease_until_ms = {0} + ?1, "
                                  "attempts = attempts + 1 WHERE id = (SELECT id FROM runs "
                                  "WHERE state IN ('queued', 'running') AND "
                                  "(state = 'queued' OR lease_until_ms < {0}) ORDER BY id LIMIT 1) "
                                  "RETURNING id, player_id, tag, season, ticket, recording, score, "
                                  "ticket_issued_ms, uploaded_ms, attempts",
                                  kNowMs));
            claim.Bind(1, leaseMs);
            if (!claim.Step()) return std::nullopt;
            RunJob job;
            job.id = claim.Int(0);
            job.playerId = claim.Int(1);
            job.tag = claim.Text(2);
            job.season = claim.Text(3);
            job.ticket = claim.Text(4);
            job.recording = claim.Text(5);
            job.score = static_cast<int32_t>(claim.Int(6));
            // A NULL ticket time stays an empty optional, which Judge refuses, instead of reading
            // as 0.
            if (!claim.IsNull(7)) job.ticketIssuedMs = claim.Int(7);
            job.uploadedMs = claim.Int(8);
            job.attempts = static_cast<int>(claim.Int(9));
            // Runs the statement to its end, so that an error in it still surfaces before the
            // claim is committed.
            while (claim.Step()) {
            }
            return job;
        });
    }

    bool FinishRun(const RunJob& job, const RunVerdict& verdict, bool* ranked) override {
        bool rankedNow = false;
        const bool finished = Transaction([&] {
            bool better = false;
            if (verdict.agreed) {
                // As the score upsert of the storage, and also taking an equal unverified score:
                // the same run counted at once under "all" and now replayed.
                Stmt upsert(m_db,
                            "INSERT INTO scores (player_id, season, score, reached, seq, "
                            "verified) VALUES (?1, ?2, ?3, strftime('%Y-%m-%d %H:%M:%S', 'now'), "
                            "(SELECT COALESCE(MAX(seq), 0) + 1 FROM scores), 1) "
                            "ON CONFLICT (player_id, season) DO UPDATE SET "
                            "reached = CASE WHEN excluded.score > scores.score "
                            "THEN excluded.reached ELSE scores.reached END, "
                            "seq = CASE WHEN excluded.score > scores.score "
                            "THEN excluded.seq ELSE scores.seq END, "
                            "score = excluded.score, verified = 1 "
                            "WHERE excluded.score > scores.score OR "
                            "(excluded.score = scores.score AND scores.verified = 0)");
                // The score is written before the run's row, because the row's state depends on
                // whether the score was taken. Should the run turn out to belong to another claim,
                // the rollback below withdraws the score as well.
                upsert.Bind(1, job.playerId).Bind(2, job.season);
                upsert.Bind(3, static_cast<int64_t>(job.score));
                upsert.Step();
                // One row changed means inserted or updated; zero means the conflict's WHERE held
                // it back. Against a verified best of 500, a replayed 500 changes nothing and ends
                // as "agreed". Against an unverified 500 it changes the row and ends as "ranked",
                // keeping the old `reached` and `seq`.
                better = sqlite3_changes(m_db) == 1;
            }
            // Matches only while this claim is the latest. A lapsed lease alone does no harm: if
            // nobody has claimed the run since, the verdict is still stored. The recording is
            // dropped, but its digest stays, so the same bytes remain recognisable as a duplicate.
            Stmt done(m_db, fmt::format("UPDATE runs SET state = ?3, reason = ?4, flagged = ?5, "
                                        "replay = ?6, recording = NULL, finished_ms = {} "
                                        "WHERE id = ?1 AND attempts = ?2 AND state = 'running'",
                                        kNowMs));
            const char* state = !verdict.agreed ? "refused" : better ? "ranked" : "agreed";
            done.Bind(1, job.id).Bind(2, static_cast<int64_t>(job.attempts));
            done.Bind(3, std::string(state)).Bind(4, verdict.reason).Bind(5, verdict.flagged);
            done.Bind(6, verdict.replay);
            done.Step();
            if (sqlite3_changes(m_db) != 1) {
                Exec(m_db, "ROLLBACK");  // not ours any more: its score too is the other's
                // Keeps Transaction from sending a COMMIT after the ROLLBACK above.
                m_rolledBack = true;
                return false;
            }
            rankedNow = better;
            return true;
        });
        // `ranked` may be null. It is written only after the transaction has ended, so a failed
        // commit throws before it can report a ranking.
        if (ranked) *ranked = finished && rankedNow;
        return finished;
    }

    bool ReleaseRun(const RunJob& job) override {
        return Transaction([&] {
            // Undoes what ClaimRun did, the raised `attempts` included, so a stopped worker does
            // not count as a try. The same id and `attempts` test as in FinishRun leaves a run
            // alone that another worker has claimed.
            Stmt back(m_db,
                      "UPDATE runs SET state = 'queued', attempts = attempts - 1, "
                      "lease_until_ms = 0 WHERE id = ?1 AND attempts = ?2 AND state = 'running'");
            back.Bind(1, job.id).Bind(2, static_cast<int64_t>(job.attempts));
            back.Step();
            return sqlite3_changes(m_db) == 1;
        });
    }

    std::vector<RunRow> ListRuns(int limit) override {
        // A single SELECT needs no transaction of its own, but the connection must still not be
        // shared with one that is running.
        std::lock_guard lock(m_mutex);
        // The integer division turns milliseconds into the whole seconds that 'unixepoch' expects.
        Stmt list(m_db,
                  "SELECT id, strftime('%Y-%m-%d %H:%M:%S', uploaded_ms / 1000, 'unixepoch'), "
                  "state, tag, season, score, attempts, reason, flagged FROM runs "
                  "ORDER BY id DESC LIMIT ?1");
        list.Bind(1, static_cast<int64_t>(limit));
        std::vector<RunRow> rows;
        while (list.Step()) {
            RunRow row;
            row.id = list.Int(0);
            row.uploaded = list.Text(1);
            // A state name that is not in the table of names is listed as refused.
            row.state = RunStateFromName(list.Text(2)).value_or(RunState::Refused);
            row.tag = list.Text(3);
            row.season = list.Text(4);
            row.score = static_cast<int32_t>(list.Int(5));
            row.attempts = static_cast<int>(list.Int(6));
            row.reason = list.Text(7);
            row.flagged = list.Text(8);
            rows.push_back(std::move(row));
        }
        return rows;
    }

private:
    static std::string Digest(const std::string& bytes) {
        // The raw hash bytes, not hex, as the digest column is a blob.
        const auto key = engine::Cipher::Sha256(bytes);
        return std::string(reinterpret_cast<const char*>(key.data()), key.size());
    }

    // Within AddRun's transaction.
    int64_t Waiting(int64_t playerId) {
        // Counts rows added earlier in the same batch too, as they share the transaction, so
        // several uploads of one player in one batch cannot pass the limit together. A count
        // always yields one row, hence the unchecked Step.
        Stmt waiting(m_db,
                     "SELECT count(*) FROM runs WHERE player_id = ?1 AND state IN ('queued', "
                     "'running')");
        waiting.Bind(1, playerId);
        waiting.Step();
        return waiting.Int(0);
    }
    bool Beats(const RunUpload& upload) {
        Stmt best(m_db, "SELECT score FROM scores WHERE player_id = ?1 AND season = ?2");
        best.Bind(1, upload.playerId).Bind(2, upload.season);
        // True when the player has no score in the season yet. An equal score does not beat: 500
        // against 500 gives false.
        return !best.Step() || upload.score > best.Int(0);
    }

    // One upload's checks and row, within AddBatch's transaction.
    RunAdmission AddOne(const RunUpload& upload, int64_t ticketLifeMs, const std::string& digest) {
        // The shortcut gives the outcome AdmitRun has for an empty recording. With no ticket to
        // use and no digest to look up, one insert is enough.
        if (upload.ticket.empty() && upload.recording.empty()) {
            Stmt plain(m_db, kSqliteKeepPlainRun);
            plain.Bind(1, upload.playerId).Bind(2, upload.tag).Bind(3, upload.season);
            plain.Bind(4, static_cast<int64_t>(upload.score));
            plain.Bind(5, int64_t{upload.rankedAtUpload});
            plain.Step();
            return RunAdmission::Stored;
        }
        std::optional<int64_t> issued;
        if (!upload.ticket.empty()) {
            // Deleting the row is what uses the ticket: one statement checks tag owner and age and
            // removes it, so a second upload finds nothing. The ticket is spent even if a later
            // check refuses the run, but comes back if this upload's savepoint is rolled back.
            Stmt use(m_db, fmt::format("DELETE FROM run_tickets WHERE ticket = ?1 AND "
                                       "player_id = ?2 AND issued_ms >= {} - ?3 "
                                       "RETURNING issued_ms",
                                       kNowMs));
            use.Bind(1, upload.ticket).Bind(2, upload.playerId).Bind(3, ticketLifeMs);
            if (use.Step()) issued = use.Int(0);
            while (use.Step()) {
            }
        }
        bool duplicate = false;
        if (!digest.empty()) {
            // Also finds the same recording stored earlier in this batch.
            Stmt seen(m_db, "SELECT 1 FROM runs WHERE digest = ?1");
            seen.Blob(1, digest);
            duplicate = seen.Step();
        }
        const auto [admission, reason] = AdmitRun(
            upload, duplicate, issued.has_value(), [&] { return !Beats(upload); },
            [&] { return Waiting(upload.playerId); });
        const char* state = admission == RunAdmission::Queued   ? "queued"
                            : admission == RunAdmission::Stored ? "unverified"
                                                                : "refused";
        Stmt add(m_db, fmt::format("INSERT INTO runs (player_id, tag, season, score, ticket, "
                                   "ticket_issued_ms, uploaded_ms, recording, digest, state, "
                                   "ranked_at_upload, reason) "
                                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, {}, ?7, ?8, ?9, ?10, ?11)",
                                   kNowMs));
        add.Bind(1, upload.playerId).Bind(2, upload.tag).Bind(3, upload.season);
        add.Bind(4, static_cast<int64_t>(upload.score)).Bind(5, upload.ticket);
        if (issued)
            add.Bind(6, *issued);
        else
            add.Null(6);
        // Only a queued run keeps its bytes: the others are never replayed.
        add.Blob(7, admission == RunAdmission::Queued ? upload.recording : std::string());
        // A duplicate's row goes without its digest, which the UNIQUE column would reject. Other
        // refused uploads keep theirs, so sending the same recording again counts as a duplicate.
        add.Blob(8, duplicate ? std::string() : digest);
        add.Bind(9, std::string(state)).Bind(10, int64_t{upload.rankedAtUpload});
        add.Bind(11, reason);
        add.Step();
        return admission;
    }

    // Failures end up in the entries and do not leave as exceptions. AddRun relies on that:
    // otherwise m_adding would stay set and the waiting callers would never wake.
    void AddBatch(const std::vector<QueuedUpload*>& batch) {
        try {
            Transaction([&] {
                for (QueuedUpload* each : batch) {
                    Exec(m_db, "SAVEPOINT upload");
                    try {
                        each->admission = AddOne(each->upload, each->ticketLifeMs, each->digest);
                        Exec(m_db, "RELEASE upload");
                    } catch (...) {
                        // SQLite undid the whole transaction by itself: nothing of it is kept.
                        if (sqlite3_get_autocommit(m_db)) throw;
                        each->error = std::current_exception();
                        // ROLLBACK TO undoes the upload's changes but leaves the savepoint open;
                        // the RELEASE after it removes it, so that the next upload starts from the
                        // transaction itself.
                        Exec(m_db, "ROLLBACK TO upload");
                        Exec(m_db, "RELEASE upload");
                    }
                }
                return true;
            });
        } catch (...) {
            // Covers a failed BEGIN or COMMIT as well. Entries that had already been admitted get
            // the error too, because none of their rows were kept.
            for (QueuedUpload* each : batch) each->error = std::current_exception();
        }
    }

    // Guards the connection and m_rolledBack.
    std::mutex m_mutex;
    sqlite3* m_db = nullptr;
    bool m_rolledBack = false;

    // Guards the list, m_adding and the entries' `done`. It is released before AddBatch takes
    // m_mutex, so the two are not held together.
    std::mutex m_uploadsMutex;
    std::condition_variable m_added;  // a batch of uploads was committed
    std::vector<QueuedUpload*> m_uploads;
    bool m_adding = false;  // someone runs a batch
};

}  // namespace

std::unique_ptr<RunStore> MakeSqliteRunStore(const std::filesystem::path& file) {
    return std::make_unique<SqliteRunStore>(file);
}

}  // namespace tsubaro::service
