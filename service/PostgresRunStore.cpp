// The run queue on PostgreSQL: a small pool of its own. Workers of every process claim with
// FOR UPDATE SKIP LOCKED, so two never take one run and none waits behind another's claim.
#include "service/PostgresRunStore.h"

#include <fmt/format.h>
#include <libpq-fe.h>

#include <condition_variable>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/net/Cipher.h"
#include "service/RunSchema.h"
#include "service/Storage.h"

namespace tsubaro::service {

namespace {

// The database's clock, so that processes on different machines agree on when a ticket or a lease
// runs out. Unlike now(), clock_timestamp() moves on within a transaction.
constexpr const char* kNowMs = "(extract(epoch FROM clock_timestamp()) * 1000)::bigint";

// A parameter in text form, or bytes (bytea, binary); null when `null`.
struct Value {
    std::string text;
    bool binary = false;
    bool null = false;
};
Value T(std::string text) {
    return {std::move(text), false, false};
}
Value I(int64_t value) {
    return {std::to_string(value), false, false};
}
Value B(std::string bytes) {
    // Read before the move empties `bytes`. Empty bytes are stored as NULL, so a run without a
    // recording or digest has NULL there rather than a zero-length value.
    const bool none = bytes.empty();
    return {std::move(bytes), true, none};
}
Value Null() {
    return {{}, false, true};
}

// Owns one PGresult and clears it once: a move leaves the source null, which PQclear accepts.
// Values arrive in text form, hence the parsing in Int and the unescaping in Bytes.
class Rows {
public:
    explicit Rows(PGresult* r) : m_r(r) {}
    ~Rows() { PQclear(m_r); }
    Rows(Rows&& o) noexcept : m_r(o.m_r) { o.m_r = nullptr; }
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;
    PGresult* Raw() const { return m_r; }
    int Count() const { return m_r ? PQntuples(m_r) : 0; }
    int64_t Changed() const {
        // libpq gives the affected rows as text, and an empty string for statements that have no
        // such count; that reads as 0.
        const char* n = PQcmdTuples(m_r);
        return *n ? std::strtoll(n, nullptr, 10) : 0;
    }
    bool IsNull(int row, int c) const { return PQgetisnull(m_r, row, c); }
    std::string Text(int row, int c) const {
        return std::string(PQgetvalue(m_r, row, c), static_cast<size_t>(PQgetlength(m_r, row, c)));
    }
    int64_t Int(int row, int c) const { return std::strtoll(PQgetvalue(m_r, row, c), nullptr, 10); }
    // A bytea column in text form ("\x..." hex).
    std::string Bytes(int row, int c) const {
        size_t n = 0;
        unsigned char* raw =
            PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(m_r, row, c)), &n);
        if (!raw) throw StorageError("postgresql runs: out of memory");
        std::string bytes(reinterpret_cast<char*>(raw), n);
        PQfreemem(raw);
        return bytes;
    }

private:
    PGresult* m_r;
};

// Each operation borrows a connection through a Lease, and what must hold together runs in a
// Transaction on it. A run goes from AddRun to ClaimRun, and then to FinishRun or back to the
// queue through ReleaseRun. The store must outlive its leases, since they hold a reference to it.
class PostgresRunStore final : public RunStore {
    struct QueuedUpload {
        // A reference into the caller's frame: AddPlain does not return before `done` is set, so
        // it stays valid while another thread runs the batch.
        const RunUpload& upload;
        std::exception_ptr error;
        bool done;
    };

    // Borrows one connection for its lifetime and gives it back in the destructor. Taking a second
    // one while holding the first could wait forever once the pool is used up, so methods pass the
    // Lease on instead.
    class Lease {
    public:
        explicit Lease(PostgresRunStore& owner) : m_owner(owner) {
            std::unique_lock lock(owner.m_mutex);
            // `m_open` counts idle, borrowed and still connecting ones together, so the pool never
            // goes past its capacity. A thread waits only when none is idle and no more may be
            // opened.
            owner.m_returned.wait(
                lock, [&] { return !owner.m_idle.empty() || owner.m_open < owner.m_capacity; });
            if (!owner.m_idle.empty()) {
                m_conn = owner.m_idle.back();
                owner.m_idle.pop_back();
                return;
            }
            // The place is reserved before the lock is released, so that a slow connect neither
            // blocks the other threads nor lets them open too many.
            ++owner.m_open;
            lock.unlock();
            m_conn = PQconnectdb(owner.m_conninfo.c_str());
            if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
                PQfinish(m_conn);
                m_conn = nullptr;
                // The destructor does not run when the constructor throws, so the reserved place
                // is given back here and a waiting thread is woken to try for itself.
                lock.lock();
                --owner.m_open;
                owner.m_returned.notify_one();
                throw StorageError("cannot connect to PostgreSQL for the run queue");
            }
            // libpq prints the server's notices to standard error by default; this drops them.
            PQsetNoticeProcessor(
                m_conn, [](void*, const char*) {}, nullptr);
        }
        ~Lease() {
            std::lock_guard lock(m_owner.m_mutex);
            // Only a healthy connection outside any transaction is reused. One that broke, or
            // whose rollback failed, is closed and its place freed, so the next borrower never
            // inherits a half-finished transaction.
            if (PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) == PQTRANS_IDLE) {
                m_owner.m_idle.push_back(m_conn);
            } else {
                PQfinish(m_conn);
                --m_owner.m_open;
            }
            m_owner.m_returned.notify_one();
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        Rows Exec(const std::string& sql, std::initializer_list<Value> params = {}) {
            std::vector<const char*> values;
            std::vector<int> lengths, formats;
            for (const Value& v : params) {
                // The pointers reach into `params`, which lives until the call returns. Lengths
                // count for binary parameters only; text ones are read up to their terminating
                // zero.
                values.push_back(v.null ? nullptr : v.text.data());
                lengths.push_back(static_cast<int>(v.text.size()));
                formats.push_back(v.binary ? 1 : 0);
            }
            // No parameter types are given, so the server infers them from the statement, and the
            // final 0 asks for the results as text. Outside Transaction, each statement commits by
            // itself.
            Rows rows(PQexecParams(m_conn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                   values.data(), lengths.data(), formats.data(), 0));
            return Check(std::move(rows));
        }

        template <typename Body>
        auto Transaction(Body&& body) {
            // Commits what `body` did and returns its result, or rolls all of it back when
            // anything throws, the commit included. `body` has to return a value, which is why
            // AddTicket's returns true.
            Check(Rows(PQexec(m_conn, "BEGIN")));
            try {
                auto result = body();
                Check(Rows(PQexec(m_conn, "COMMIT")));
                return result;
            } catch (...) {
                // The result is ignored so that the first error is the one that reaches the
                // caller; a connection left in a transaction is closed by the Lease.
                PQclear(PQexec(m_conn, "ROLLBACK"));
                throw;
            }
        }

    private:
        Rows Check(Rows rows) {
            // libpq returns no result at all when, for instance, memory runs out; that counts as a
            // fatal error and its text is taken from the connection instead.
            const ExecStatusType status =
                rows.Raw() ? PQresultStatus(rows.Raw()) : PGRES_FATAL_ERROR;
            if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return rows;
            std::string message =
                rows.Raw() ? PQresultErrorMessage(rows.Raw()) : PQerrorMessage(m_conn);
            while (!message.empty() && message.back() == '\n') message.pop_back();
            throw StorageError("postgresql runs: " + message);
        }

        PostgresRunStore& m_owner;
        PGconn* m_conn = nullptr;
    };

public:
    PostgresRunStore(std::string conninfo, size_t connections)
        : m_conninfo(std::move(conninfo)), m_capacity(connections ? connections : 1) {}
    ~PostgresRunStore() override {
        // Only idle connections are closed here; a borrowed one belongs to its Lease.
        for (PGconn* c : m_idle) PQfinish(c);
    }

    void AddTicket(const std::string& ticket, int64_t playerId, int keep, int64_t lifeMs) override {
        Lease db(*this);
        db.Transaction([&] {
            // Lapsed tickets of all players go first, so the table is cleaned whenever a ticket is
            // issued.
            db.Exec(fmt::format("DELETE FROM run_tickets WHERE issued_ms < {} - $1", kNowMs),
                    {I(lifeMs)});
            // Leaves the player's newest `keep` - 1 tickets, so that the insert below brings them
            // to `keep`: with 3, two stay and the new one is the third.
            db.Exec(
                "DELETE FROM run_tickets WHERE player_id = $1 AND ticket NOT IN "
                "(SELECT ticket FROM run_tickets WHERE player_id = $1 "
                " ORDER BY issued_ms DESC LIMIT $2)",
                {I(playerId), I(keep - 1)});
            db.Exec(fmt::format("INSERT INTO run_tickets (ticket, player_id, issued_ms) "
                                "VALUES ($1, $2, {})",
                                kNowMs),
                    {T(ticket), I(playerId)});
            return true;
        });
    }

    RunAdmission AddRun(const RunUpload& upload, int64_t ticketLifeMs) override {
        const std::string digest = upload.recording.empty() ? "" : Digest(upload.recording);
        // Without a ticket or a recording there is nothing to look up or use up, so the upload
        // skips the transaction and joins a shared batch.
        if (upload.ticket.empty() && upload.recording.empty()) return AddPlain(upload);
        Lease db(*this);
        return db.Transaction([&] {
            std::optional<int64_t> issued;
            if (!upload.ticket.empty()) {
                // Deleting the ticket is also the check: it must be this player's and not too old,
                // and of two uploads with the same ticket only one gets the row back. If the
                // transaction fails later, the rollback restores the ticket.
                const Rows used =
                    db.Exec(fmt::format("DELETE FROM run_tickets WHERE ticket = $1 AND "
                                        "player_id = $2 AND issued_ms >= {} - $3 "
                                        "RETURNING issued_ms",
                                        kNowMs),
                            {T(upload.ticket), I(upload.playerId), I(ticketLifeMs)});
                if (used.Count() == 1) issued = used.Int(0, 0);
            }
            bool duplicate = false;
            if (!digest.empty()) {
                // Two uploads of one recording at once: the second waits for the first's row.
                db.Exec("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))",
                        {T(engine::Cipher::ToHex(digest))});
                // The lock is held until the transaction ends, so an upload that waited for it
                // sees the other's committed row here. Runs in any state count, refused ones too.
                duplicate = db.Exec("SELECT 1 FROM runs WHERE digest = $1", {B(digest)}).Count();
            }
            // This check and the next are passed as functions, so their queries run only if
            // AdmitRun calls them, inside this transaction.
            const auto notBetter = [&] {
                const Rows best = db.Exec(
                    "SELECT 1 FROM scores WHERE player_id = $1 AND season = $2 AND score >= $3",
                    {I(upload.playerId), T(upload.season), I(upload.score)});
                return best.Count() > 0;
            };
            const auto waiting = [&] {
                const Rows r = db.Exec(
                    "SELECT count(*) FROM runs WHERE player_id = $1 AND "
                    "state IN ('queued', 'running')",
                    {I(upload.playerId)});
                return static_cast<int>(r.Int(0, 0));
            };
            const auto [admission, reason] =
                AdmitRun(upload, duplicate, issued.has_value(), notBetter, waiting);
            // The row is written whatever the decision was, so refused uploads are listed as well,
            // with their reason.
            InsertRun(db, upload, issued, admission, duplicate, digest, reason);
            return admission;
        });
    }

    std::optional<RunJob> ClaimRun(int64_t leaseMs) override {
        Lease db(*this);
        // Takes the lowest id that is queued or whose worker let its lease lapse. The raised
        // `attempts` comes back with the job and marks this claim: if worker A holds attempt 1 and
        // its lease lapses, B claims the run as attempt 2, and A's FinishRun and ReleaseRun no
        // longer match the row.
        const Rows r =
            db.Exec(fmt::format("UPDATE runs SET state = 'running', lease_until_ms = {0} + $1, "
                                "attempts = attempts + 1 WHERE id = (SELECT id FROM runs "
                                "WHERE state IN ('queued', 'running') AND "
                                "(state = 'queued' OR lease_until_ms < {0}) ORDER BY id LIMIT 1 "
                                "FOR UPDATE SKIP LOCKED) "
                                "RETURNING id, player_id, tag, season, ticket, recording, score, "
                                "ticket_issued_ms, uploaded_ms, attempts",
                                kNowMs),
                    {I(leaseMs)});
        if (r.Count() != 1) return std::nullopt;
        RunJob job;
        job.id = r.Int(0, 0);
        job.playerId = r.Int(0, 1);
        job.tag = r.Text(0, 2);
        job.season = r.Text(0, 3);
        job.ticket = r.Text(0, 4);
        // The recording and the ticket's time may be NULL; the job's fields then keep their
        // defaults.
        if (!r.IsNull(0, 5)) job.recording = r.Bytes(0, 5);
        job.score = static_cast<int32_t>(r.Int(0, 6));
        if (!r.IsNull(0, 7)) job.ticketIssuedMs = r.Int(0, 7);
        job.uploadedMs = r.Int(0, 8);
        job.attempts = static_cast<int>(r.Int(0, 9));
        return job;
    }

    bool FinishRun(const RunJob& job, const RunVerdict& verdict, bool* ranked) override {
        Lease db(*this);
        bool better = false;
        const bool finished = db.Transaction([&] {
            // The claim first: a lapsed one is another worker's now, and so is the score.
            const Rows mine = db.Exec(
                "SELECT 1 FROM runs WHERE id = $1 AND attempts = $2 AND state = 'running' "
                "FOR UPDATE",
                {I(job.id), I(job.attempts)});
            // The row lock taken above lasts until the commit, so no other worker can claim the
            // run between this check and the update.
            if (mine.Count() != 1) return false;
            if (verdict.agreed) {
                // A row comes back only when the score was inserted or changed. A higher score
                // replaces the old one with its time and sequence number. An equal one only marks
                // an unverified score as verified and keeps both: 500 over an unverified 500
                // counts as better, 500 over a verified 500 does not.
                better = db.Exec(
                               "INSERT INTO scores (player_id, season, score, reached, seq, "
                               "verified) VALUES ($1, $2, $3, "
                               "to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS'), "
                               "nextval('scores_reached'), true) "
                               "ON CONFLICT (player_id, season) DO UPDATE SET "
                               "reached = CASE WHEN EXCLUDED.score > scores.score "
                               "THEN EXCLUDED.reached ELSE scores.reached END, "
                               "seq = CASE WHEN EXCLUDED.score > scores.score "
                               "THEN EXCLUDED.seq ELSE scores.seq END, "
                               "score = EXCLUDED.score, verified = true "
                               "WHERE EXCLUDED.score > scores.score OR "
                               "(EXCLUDED.score = scores.score AND NOT scores.verified) "
                               "RETURNING id",
                               {I(job.playerId), T(job.season), I(job.score)})
                             .Count() == 1;
            }
            // "agreed" is a confirmed run that left the ranking as it was.
            const char* state = !verdict.agreed ? "refused" : better ? "ranked" : "agreed";
            // The recording is dropped with the verdict, while the digest stays in the row, so the
            // same recording sent again is still found as a duplicate.
            db.Exec(
                fmt::format("UPDATE runs SET state = $2, reason = $3, flagged = $4, replay = $5, "
                            "recording = NULL, finished_ms = {} WHERE id = $1",
                            kNowMs),
                {I(job.id), T(state), T(verdict.reason), T(verdict.flagged), T(verdict.replay)});
            return true;
        });
        // Callers that don't need the answer may pass null. It is set after the commit, so a
        // failed transaction reports nothing.
        if (ranked) *ranked = finished && better;
        return finished;
    }

    bool ReleaseRun(const RunJob& job) override {
        Lease db(*this);
        // Undoes the claim: the attempt is not counted, and the run may be taken again at once.
        // Returns false when the claim has passed to another worker or the run is no longer
        // running.
        return db.Exec(
                     "UPDATE runs SET state = 'queued', attempts = attempts - 1, "
                     "lease_until_ms = 0 WHERE id = $1 AND attempts = $2 AND state = 'running'",
                     {I(job.id), I(job.attempts)})
                   .Changed() == 1;
    }

    std::vector<RunRow> ListRuns(int limit) override {
        Lease db(*this);
        const Rows r = db.Exec(
            "SELECT id, to_char(to_timestamp(uploaded_ms / 1000.0) AT TIME ZONE 'UTC', "
            "'YYYY-MM-DD HH24:MI:SS'), state, tag, season, score, attempts, reason, flagged "
            "FROM runs ORDER BY id DESC LIMIT $1",
            {I(limit)});
        std::vector<RunRow> rows;
        for (int i = 0; i < r.Count(); ++i) {
            RunRow row;
            row.id = r.Int(i, 0);
            row.uploaded = r.Text(i, 1);
            // A state name this program does not know is listed as refused rather than failing the
            // whole list.
            row.state = RunStateFromName(r.Text(i, 2)).value_or(RunState::Refused);
            row.tag = r.Text(i, 3);
            row.season = r.Text(i, 4);
            row.score = static_cast<int32_t>(r.Int(i, 5));
            row.attempts = static_cast<int>(r.Int(i, 6));
            row.reason = r.Text(i, 7);
            row.flagged = r.Text(i, 8);
            rows.push_back(std::move(row));
        }
        return rows;
    }

private:
    // The raw bytes of the SHA-256, not hex, as the digest column is bytea.
    static std::string Digest(const std::string& bytes) {
        const auto key = engine::Cipher::Sha256(bytes);
        return std::string(reinterpret_cast<const char*>(key.data()), key.size());
    }

    // An upload with nothing to look up (a score of the "all" ranking without a recording) is
    // kept as it is. Those that come together share one statement and one commit: whoever finds
    // none running takes all that queued. When that statement fails (nothing of it is kept),
    // each runs again alone, so that one failing fails alone.
    RunAdmission AddPlain(const RunUpload& upload) {
        QueuedUpload queued{upload, nullptr, false};
        std::unique_lock lock(m_plainMutex);
        m_plain.push_back(&queued);
        // Each caller stays until its own upload is done, either by running a batch or by waiting
        // for one. If A's insert is running when B and C arrive, both queue; when A finishes,
        // whichever wakes first takes both in one statement and the other finds itself done.
        while (!queued.done) {
            if (m_addingPlain) {
                m_plainAdded.wait(lock);
                continue;
            }
            m_addingPlain = true;
            std::vector<QueuedUpload*> batch(m_plain.begin(), m_plain.end());
            m_plain.clear();
            // Released during the database work, so that new uploads can queue up for the next
            // batch.
            lock.unlock();
            AddPlainBatch(batch);
            lock.lock();
            // Set under the lock, and after the errors were stored, so a waiter that sees `done`
            // also sees its error. From then on a waiter may return and its entry is gone, so
            // `batch` must not be used again.
            for (QueuedUpload* each : batch) each->done = true;
            m_addingPlain = false;
            m_plainAdded.notify_all();
        }
        // Each caller gets the error of its own upload, on its own thread.
        if (queued.error) std::rethrow_exception(queued.error);
        return RunAdmission::Stored;
    }

    void AddPlainBatch(const std::vector<QueuedUpload*>& batch) {
        constexpr const char* kReason = "no recording came with it";
        try {
            Lease db(*this);
            if (batch.size() > 1) {
                // One array literal per column, which unnest pairs by position: players {7,9} and
                // scores {500,320} become the rows 7 with 500 and 9 with 320. Every list must
                // therefore gain exactly one element per upload.
                std::string players, tags, seasons, scores, ranked;
                for (const QueuedUpload* each : batch) {
                    const RunUpload& u = each->upload;
                    const char* comma = players.empty() ? "" : ",";
                    players += comma + std::to_string(u.playerId);
                    tags += comma + ArrayElement(u.tag);
                    seasons += comma + ArrayElement(u.season);
                    scores += comma + std::to_string(u.score);
                    ranked += comma + std::string(u.rankedAtUpload ? "t" : "f");
                }
                try {
                    db.Exec(std::string(kPostgresKeepPlainRuns) +
                                "unnest($1::bigint[], $2::text[], $3::text[], $4::bigint[], "
                                "$5::boolean[]) AS u (player_id, tag, season, score, ranked)",
                            {T("{" + players + "}"), T("{" + tags + "}"), T("{" + seasons + "}"),
                             T("{" + scores + "}"), T("{" + ranked + "}")});
                    return;
                } catch (const StorageError&) {
                }
            }
            // Reached by a single upload, or after the shared statement failed. Each insert
            // commits by itself, so one bad row does not undo its neighbours.
            for (QueuedUpload* each : batch) {
                try {
                    InsertRun(db, each->upload, std::nullopt, RunAdmission::Stored, false, "",
                              kReason);
                } catch (...) {
                    each->error = std::current_exception();
                }
            }
        } catch (...) {
            // Mostly for a connection that could not be had: nothing may escape from here, since
            // AddPlain must still mark the batch done and wake the others.
            for (QueuedUpload* each : batch) each->error = std::current_exception();
        }
    }

    // Text as an element of an array literal: quoted, its quotes and backslashes escaped.
    static std::string ArrayElement(const std::string& text) {
        // The quotes keep commas, braces and the word NULL in a tag from being read as array
        // syntax: a"b becomes "a\"b".
        std::string quoted = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\') quoted += '\\';
            quoted += c;
        }
        return quoted + '"';
    }

    // The upload's row, with what AddRun made of it.
    static void InsertRun(Lease& db, const RunUpload& upload, std::optional<int64_t> issued,
                          RunAdmission admission, bool duplicate, const std::string& digest,
                          const std::string& reason) {
        // An upload that was only stored waits for no worker: ClaimRun looks at queued and running
        // rows only.
        const char* state = admission == RunAdmission::Queued   ? "queued"
                            : admission == RunAdmission::Stored ? "unverified"
                                                                : "refused";
        // The recording is kept only for a queued run, as no other will be replayed. A duplicate's
        // digest is left NULL, so the digest stays with the row that first brought it.
        db.Exec(fmt::format("INSERT INTO runs (player_id, tag, season, score, ticket, "
                            "ticket_issued_ms, uploaded_ms, recording, digest, state, "
                            "ranked_at_upload, reason) "
                            "VALUES ($1, $2, $3, $4, $5, $6, {}, $7, $8, $9, $10, $11)",
                            kNowMs),
                {I(upload.playerId), T(upload.tag), T(upload.season), I(upload.score),
                 T(upload.ticket), issued ? I(*issued) : Null(),
                 B(admission == RunAdmission::Queued ? upload.recording : ""),
                 B(duplicate ? "" : digest), T(state), T(upload.rankedAtUpload ? "true" : "false"),
                 T(reason)});
    }

    // Fixed at construction and so read without a lock; a pool size of 0 becomes 1, since
    // otherwise the first Lease would wait forever.
    std::string m_conninfo;
    size_t m_capacity;

    // Guards the three members below it and is not held while the batch runs.
    std::mutex m_plainMutex;
    std::condition_variable m_plainAdded;  // a batch of plain uploads was committed
    std::vector<QueuedUpload*> m_plain;
    bool m_addingPlain = false;
    // Guards the idle list and `m_open`; `m_returned` is signalled when a connection or a place
    // for one becomes free.
    std::mutex m_mutex;
    std::condition_variable m_returned;
    // Used from the back, so the connection returned last is taken first.
    std::vector<PGconn*> m_idle;
    size_t m_open = 0;
};

}  // namespace

std::unique_ptr<RunStore> MakePostgresRunStore(const std::string& conninfo, size_t connections) {
    return std::make_unique<PostgresRunStore>(conninfo, connections);
}

}  // namespace tsubaro::service
