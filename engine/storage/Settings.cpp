/*
 * Keeps typed key/value settings in a SQLite table, and copes with a store that is damaged,
 * read-only or held by another program. Open picks one state for the run, and the object owns its
 * database handle until the destructor. Outside a transaction, a setter builds an Op that Submit
 * passes to Run, which gives it a transaction of its own. An Op that cannot be written waits in
 * m_pending, and Tick, the next Submit or the destructor tries the queue again in order. Reads
 * consult m_overlay first, so single-key changes not yet in the store are still seen. While a
 * transaction is open, reads and writes go straight to it.
 */
#include "engine/storage/Settings.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"

namespace engine {

namespace {
namespace fs = std::filesystem;
using std::chrono::milliseconds;

// How long a frame may wait for another program's write to finish.
constexpr milliseconds kFrameWait{4};
// Opening happens before the first frame: three instances starting at once take turns here.
// Some of SQLite's busy answers (a journal mode being changed, a log being recovered) come
// without waiting, so the open is tried again until the whole wait has passed.
constexpr milliseconds kOpenWait{1500};
// The busy timeout inside one attempt, kept far below kOpenWait so that the loop in Open fits
// several tries: an attempt that blocks once costs about 100 ms plus a 10 ms sleep, which leaves
// room for over a dozen in 1500 ms.
constexpr milliseconds kOpenAttemptWait{100};
// Closing happens after the last frame: the waiting writes get a last, longer chance.
constexpr milliseconds kCloseWait{2000};

// The value column has no declared type, so SQLite stores what is bound without converting it, and
// `kind` tells Read which column accessor to use. IF NOT EXISTS lets Prepare run this on every
// writable open.
const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
    "value)";

// The low byte of a SQLite result is its primary code; masking lets the comparisons below also
// match extended codes. For example 517 (busy, stale snapshot) & 0xff gives 5, SQLITE_BUSY.
int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) & 0xff;
}

bool IsBusy(int code) {
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}
// Only these two answers let Open move the file aside; other failures leave it where it is.
bool IsDamage(int code) {
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// The result of one open attempt. A null db means that the open itself failed; a db with a code
// other than SQLITE_OK opened but failed in preparation or the check, and whoever receives it must
// still close it.
struct Opened {
    sqlite3* db = nullptr;
    int code = SQLITE_OK;  // of the step that failed
    std::string why;
    bool readOnly = false;
};

std::string Why(sqlite3* db, int code) {
    return db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
}

// WAL with full sync: a committed write survives a crash or power loss.
int Prepare(sqlite3* db) {
    // The journal mode comes first because changing it needs the file to itself, so a store in use
    // tends to show here as busy before the schema is touched. The first failing step ends the
    // sequence and its code is returned.
    if (int c = Exec(db, "PRAGMA journal_mode=WAL")) return c;
    if (int c = Exec(db, "PRAGMA synchronous=FULL")) return c;
    return Exec(db, kSchema);
}

// A sound database answers with the single row "ok". Any other text is the first problem found and
// is turned into SQLITE_CORRUPT, which sends Open down the damage path; a step that gives no row
// keeps its own code, so a busy store is not mistaken for a damaged one.
int QuickCheck(sqlite3* db, std::string& why) {
    sqlite3_stmt* st = nullptr;
    int code = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) & 0xff;
    if (code == SQLITE_OK) {
        int step = sqlite3_step(st) & 0xff;
        if (step == SQLITE_ROW) {
            std::string result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (result != "ok") {
                code = SQLITE_CORRUPT;
                why = "integrity check: " + result;
            }
        } else {
            code = step;
            why = sqlite3_errmsg(db);
        }
    } else {
        why = sqlite3_errmsg(db);
    }
    sqlite3_finalize(st);
    return code;
}

Opened TryOpen(const std::string& path) {
    Opened o;
    int code =
        sqlite3_open_v2(path.c_str(), &o.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) &
        0xff;
    if (code != SQLITE_OK) {
        o.code = code;
        o.why = Why(o.db, code);
        // SQLite usually hands back a handle even when opening fails, and it must be closed. The
        // message is copied into `why` first because it belongs to that handle.
        sqlite3_close(o.db);
        o.db = nullptr;
        return o;
    }
    sqlite3_busy_timeout(o.db, static_cast<int>(kOpenAttemptWait.count()));
    o.readOnly = sqlite3_db_readonly(o.db, "main") == 1;
    // Prepare would write to the file, so a read-only store skips it and the check, and is
    // returned with the code still SQLITE_OK.
    if (o.readOnly) return o;
    o.code = Prepare(o.db);
    if (o.code == SQLITE_OK)
        o.code = QuickCheck(o.db, o.why);
    else
        o.why = sqlite3_errmsg(o.db);
    return o;
}

// An empty folder means that the path had no directory part, so the current directory is the one
// tested.
bool Writable(const fs::path& folder) {
    return access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

// A name beside the store that no earlier or concurrent move has taken: the time to the
// nanosecond and the process, and a hard link, which never replaces an existing file.
std::string MoveAside(const std::string& path, std::string& error) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count() %
        1000000000;
    const std::string base = path + ".damaged-" + stamp + "." + std::to_string(ns) + "-" +
                             std::to_string(static_cast<long>(getpid()));
    // Tries base, then base-1 up to base-99. Only a name already taken moves on to the next; any
    // other link error ends the attempt with the store still at its old path.
    for (int n = 0; n < 100; ++n) {
        const std::string aside = n == 0 ? base : base + "-" + std::to_string(n);
        std::error_code ec;
        fs::create_hard_link(path, aside, ec);
        if (ec == std::errc::file_exists) continue;
        if (ec) {
            error = ec.message();
            return {};
        }
        // The contents now have a second name, so removing the old one completes the move and
        // frees the path for a fresh store.
        fs::remove(path, ec);
        // SQLite finds the log and its index by adding these suffixes to the database name. They
        // take the new name along with the store, and must leave the old one so that a fresh store
        // does not meet a log belonging to the damaged file.
        for (const char* suffix : {"-wal", "-shm"}) {
            std::error_code e2;
            if (!fs::exists(path + suffix, e2)) continue;
            fs::create_hard_link(path + suffix, aside + suffix, e2);
            fs::remove(path + suffix, e2);
        }
        return aside;
    }
    error = "no free name beside it";
    return {};
}
}  // namespace

// Takes ownership of db, which the destructor closes. The timeout left over from opening is
// replaced by the much shorter frame wait.
Settings::Settings(sqlite3* db, std::string path, State state)
    : m_db(db), m_path(std::move(path)), m_state(state) {
    SetWait(kFrameWait);
}

// Tries the store at `path` and falls back step by step: read-only stores are read but not
// written, stores still busy after the wait are left alone, damaged ones are moved aside and
// replaced, and the remaining failures end in a memory database. Each fallback logs one line
// saying what happens to the settings.
std::unique_ptr<Settings> Settings::Open(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    std::error_code ec;
    if (!folder.empty()) {
        fs::create_directories(folder, ec);
        std::error_code isDir;
        // Whether the folder is there decides, not the error from creating it. The separate error
        // code keeps `ec` intact, since the message below reports why the creation failed.
        if (!fs::is_directory(folder, isDir)) {
            const bool readOnly =
                ec == std::errc::read_only_file_system || ec == std::errc::permission_denied;
            Debug::LogError("Settings store " + path + " cannot be created: " + folder.string() +
                            (readOnly                    ? " cannot be made in a read-only folder ("
                             : fs::exists(folder, isDir) ? " is not a folder ("
                                                         : " cannot be made (") +
                            ec.message() + "); settings are kept in memory for this run");
            return InMemory();
        }
    }
    const auto giveUp = std::chrono::steady_clock::now() + kOpenWait;
    Opened o = TryOpen(path);
    // Only a busy answer is worth repeating. The old handle is closed before each new try, and `o`
    // always holds the latest attempt, which the cases below then judge.
    while (o.db && !o.readOnly && IsBusy(o.code) && std::chrono::steady_clock::now() < giveUp) {
        sqlite3_close(o.db);
        std::this_thread::sleep_for(milliseconds(10));
        o = TryOpen(path);
    }
    if (o.db && o.readOnly) {
        Debug::LogWarning("Settings store " + path +
                          " is read-only: settings are read from it, and what changes in this "
                          "run is not kept");
        return std::unique_ptr<Settings>(new Settings(o.db, path, State::ReadOnly));
    }
    if (o.db && o.code == SQLITE_OK)
        return std::unique_ptr<Settings>(new Settings(o.db, path, State::Ready));
    if (o.db && IsBusy(o.code)) {
        // Another program holds it: its contents are not ours to judge, nor to move, nor to
        // write from values this run could not read. The run keeps its settings in memory.
        sqlite3_close(o.db);
        Debug::LogWarning("Settings store " + path + " is in use by another program (" + o.why +
                          "); this run leaves it as it is and keeps its settings in memory");
        // The database is in memory but the real path is kept for the messages. State::Busy makes
        // Run count each committed change instead of acknowledging it, and the destructor reports
        // that count.
        return std::unique_ptr<Settings>(new Settings(TryOpen(":memory:").db, path, State::Busy));
    }
    sqlite3_close(o.db);
    if (!IsDamage(o.code)) {
        // SQLITE_CANTOPEN has many causes, so the folder's own permission decides whether the
        // message blames a read-only folder.
        const bool readOnly = o.code == SQLITE_READONLY || o.code == SQLITE_PERM ||
                              (o.code == SQLITE_CANTOPEN && !Writable(folder));
        Debug::LogError("Settings store " + path +
                        (readOnly ? " is in a read-only folder (" : " cannot be opened (") + o.why +
                        "); settings are kept in memory for this run");
        return InMemory();
    }
    std::string error;
    const std::string aside = MoveAside(path, error);
    if (aside.empty()) {
        Debug::LogError("Settings store " + path + " is damaged (" + o.why +
                        ") and could not be moved aside (" + error +
                        "); settings are kept in memory for this run");
        return InMemory();
    }
    // The path is free now, so this creates an empty store. It goes through the same preparation
    // and check as the first open, and anything short of a writable, sound store falls back to
    // memory.
    Opened fresh = TryOpen(path);
    if (fresh.db && fresh.code == SQLITE_OK && !fresh.readOnly) {
        Debug::LogError("Settings store " + path + " was damaged (" + o.why +
                        "); it has been moved aside to " + aside + " and a fresh store started");
        return std::unique_ptr<Settings>(new Settings(fresh.db, path, State::Ready));
    }
    sqlite3_close(fresh.db);
    Debug::LogError("Settings store " + path + " was damaged (" + o.why +
                    "); it has been moved aside to " + aside +
                    ", but a fresh store could not be created (" + fresh.why +
                    "); settings are kept in memory for this run");
    return InMemory();
}

std::unique_ptr<Settings> Settings::InMemory() {
    Opened o = TryOpen(":memory:");
    return std::unique_ptr<Settings>(new Settings(o.db, ":memory:", State::InMemory));
}

// The last retry needs the handle, so it comes before the close. Changes still waiting after it
// are listed by Op::what: the key, or a short description for a group or a full clear.
Settings::~Settings() {
    if (m_state == State::Busy && m_changesKept > 0)
        Debug::LogError("Settings store " + m_path + " was in use by another program for the " +
                        "whole run: " + std::to_string(m_changesKept) +
                        " change(s) made in it were not written to it");
    if (m_state == State::ReadOnly && m_changesKept > 0)
        Debug::LogError("Settings store " + m_path +
                        " is read-only: " + std::to_string(m_changesKept) +
                        " change(s) made in this run were not kept");
    if (!m_pending.empty() && !RetryPending(kCloseWait)) {
        std::string keys;
        for (const Op& op : m_pending) keys += (keys.empty() ? "" : ", ") + op.what;
        Debug::LogError("Settings store " + m_path + ": " + std::to_string(m_pending.size()) +
                        " change(s) could not be written and are lost: " + keys);
    }
    sqlite3_close(m_db);
}

Settings& Settings::Current() {
    return Engine::Current().settings();
}

void Settings::SetWait(milliseconds wait) const {
    sqlite3_busy_timeout(m_db, static_cast<int>(wait.count()));
}

// A store found busy is not waited for again for a while: a frame that reads or writes it
// many times waits a few milliseconds once, not once per key.
milliseconds Settings::FrameWait() const {
    // With a busy answer at 0 ms, a call at 100 ms gets no wait and one at 250 ms gets 4 ms again.
    // NoteBusy restarts the period at every further busy answer.
    const bool recentlyBusy = std::chrono::steady_clock::now() - m_busyAt < milliseconds(250);
    return recentlyBusy ? milliseconds(0) : kFrameWait;
}

void Settings::NoteBusy(int code) const {
    if (IsBusy(code)) m_busyAt = std::chrono::steady_clock::now();
}

// The overlay has three answers: an entry with a row is the waiting value, an entry holding
// nullopt is a waiting deletion, and no entry means asking the store, unless a waiting DeleteAll
// hides all of it. Inside a transaction the overlay is skipped, because a queued group must see
// the store as the operations before it left it, not values queued after it.
std::optional<Settings::Row> Settings::Read(const std::string& key) const {
    if (!m_inTransaction) {
        if (auto it = m_overlay.find(key); it != m_overlay.end()) return it->second;
        if (m_overlayCleared) return std::nullopt;
    }
    std::optional<Row> out;
    // Inside a transaction the timeout chosen by the code that started it stays in force.
    if (!m_inTransaction) SetWait(FrameWait());
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT kind, value FROM settings WHERE key = ?1", -1, &st,
                           nullptr) != SQLITE_OK)
        return out;
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const int step = sqlite3_step(st) & 0xff;
    NoteBusy(step);
    if (step == SQLITE_ROW) {
        Row r{static_cast<Kind>(sqlite3_column_int(st, 0)), {}, 0, 0};
        if (r.kind == Kind::String) {
            // The text is fetched before its byte count, so the count refers to the text form.
            // Giving the length explicitly keeps zero bytes inside a string, and a NULL value
            // becomes an empty string.
            const unsigned char* t = sqlite3_column_text(st, 1);
            r.text.assign(t ? reinterpret_cast<const char*>(t) : "",
                          static_cast<std::size_t>(sqlite3_column_bytes(st, 1)));
        } else if (r.kind == Kind::Int) {
            r.integer = sqlite3_column_int64(st, 1);
        } else {
            r.real = sqlite3_column_double(st, 1);
        }
        out = r;
    }
    sqlite3_finalize(st);
    return out;
}

// One statement of the running transaction; a row of none deletes the key.
bool Settings::Write(const std::string& key, const std::optional<Row>& row) {
    if (m_lastError != SQLITE_OK) return false;  // the transaction is lost already
    // Counts down to one forced failure, reported as a full disk: 1 fails the next write, 3 lets
    // two pass and fails the third. At 0 it is off.
    if (m_failWriteIn > 0 && --m_failWriteIn == 0) {
        m_lastError = SQLITE_FULL;
        return false;
    }
    sqlite3_stmt* st = nullptr;
    const char* sql = row ? "INSERT INTO settings(key, kind, value) VALUES(?1, ?2, ?3) "
                            "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = "
                            "excluded.value"
                          : "DELETE FROM settings WHERE key = ?1";
    if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK) {
        m_lastError = sqlite3_errcode(m_db) & 0xff;
        return false;
    }
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (row) {
        sqlite3_bind_int(st, 2, static_cast<int>(row->kind));
        if (row->kind == Kind::String)
            sqlite3_bind_text(st, 3, row->text.data(), static_cast<int>(row->text.size()),
                              SQLITE_TRANSIENT);
        else if (row->kind == Kind::Int)
            sqlite3_bind_int64(st, 3, row->integer);
        else
            sqlite3_bind_double(st, 3, row->real);
    }
    const bool ok = sqlite3_step(st) == SQLITE_DONE;
    if (!ok) m_lastError = sqlite3_errcode(m_db) & 0xff;
    sqlite3_finalize(st);
    return ok;
}

// Runs one Op as a transaction and sorts the result into done, kept, busy or failed. An Op that
// does not succeed may be run again from the queue, so its body must bear being run more than
// once; its effects on the store are rolled back between tries.
Settings::Outcome Settings::Run(const Op& op) {
    // IMMEDIATE takes the write lock at once, so another writer is noticed before the body runs
    // rather than at its first write.
    if (int c = Exec(m_db, "BEGIN IMMEDIATE")) {
        NoteBusy(c);
        m_failure = c;
        return IsBusy(c) ? Outcome::Busy : Outcome::Failed;
    }
    m_inTransaction = true;
    m_lastError = SQLITE_OK;
    try {
        op.body(*this);
    } catch (...) {
        // The flag is cleared before the throw leaves, or later calls would believe that a
        // transaction was still open.
        m_inTransaction = false;
        Exec(m_db, "ROLLBACK");
        throw;
    }
    m_inTransaction = false;
    int code = m_lastError;
    m_lastError = SQLITE_OK;
    // One failed write is enough to skip the commit, so a group lands whole or not at all.
    if (code == SQLITE_OK) code = Exec(m_db, "COMMIT");
    if (code != SQLITE_OK) {
        // A failed commit can leave the transaction open, which would make the next BEGIN fail.
        // SQLite may already have rolled back by itself, for example on a full disk; the error
        // this then gives is harmless and ignored.
        Exec(m_db, "ROLLBACK");
        NoteBusy(code);
        m_failure = code;
        return IsBusy(code) ? Outcome::Busy : Outcome::Failed;
    }
    // Kept in memory while another program holds the store: done for this run, but not
    // durable, so it is never acknowledged as stored.
    if (m_state == State::Busy) {
        ++m_changesKept;
        return Outcome::Kept;
    }
    if (op.committed) op.committed();
    return Outcome::Done;
}

void Settings::ReportWaiting(const std::string& why) {
    // One warning covers the whole spell of waiting; RetryPending rearms it once the queue is
    // empty.
    if (m_reportedWaiting) return;
    m_reportedWaiting = true;
    Debug::LogWarning("Settings store " + m_path + " " + why + "; " +
                      std::to_string(m_pending.size()) +
                      " change(s) are kept and written as soon as it allows");
}

// Returns true only when the change was committed during this call. False covers a change that
// waits, one kept in memory beside a busy store, and one made on a read-only store.
bool Settings::Submit(Op op) {
    if (m_state == State::ReadOnly) {
        // Kept for the run and read back; a group runs on that, its writes coming back here.
        if (op.plain || op.clearsAll) {
            ++m_changesKept;
            if (op.clearsAll) {
                m_overlay.clear();
                m_overlayCleared = true;
            }
            if (op.plain) m_overlay[op.plain->first] = op.plain->second;
        } else {
            // m_inTransaction is false here, so each Set in the body comes back through Submit as
            // a single-key change and is counted and laid over the store by itself.
            op.body(*this);
        }
        return false;
    }
    // Older changes go first. If any remain, the new one is not tried at all but joins the queue
    // behind them, so that a later value cannot be overwritten by an earlier one.
    if (!m_pending.empty()) RetryPending(FrameWait());
    Outcome outcome = Outcome::Busy;
    if (m_pending.empty()) {
        SetWait(FrameWait());
        outcome = Run(op);
    }
    if (outcome == Outcome::Done) return true;
    if (outcome == Outcome::Kept) return false;
    if (op.plain) m_overlay[op.plain->first] = op.plain->second;
    if (op.clearsAll) {
        m_overlay.clear();
        m_overlayCleared = true;
    }
    // A key set again while it waits (a slider dragged) needs only its last value.
    const bool sameKey = op.plain && !m_pending.empty() && m_pending.back().plain &&
                         m_pending.back().plain->first == op.plain->first;
    if (sameKey)
        m_pending.back() = std::move(op);
    else
        m_pending.push_back(std::move(op));
    m_lastRetry = std::chrono::steady_clock::now();
    ReportWaiting(outcome == Outcome::Failed
                      ? "could not be written (" + std::string(sqlite3_errstr(m_failure)) + ")"
                      : "is busy");
    return false;
}

// Writes waiting changes from the front, stops at the first that does not go through, and returns
// whether the queue is empty. During a transaction it does nothing, since a second BEGIN on the
// same connection would fail.
bool Settings::RetryPending(milliseconds wait) {
    if (m_pending.empty() || m_inTransaction) return m_pending.empty();
    m_lastRetry = std::chrono::steady_clock::now();
    SetWait(wait);
    while (!m_pending.empty() && Run(m_pending.front()) == Outcome::Done) m_pending.pop_front();
    SetWait(kFrameWait);
    // The overlay is rebuilt from what still waits, replayed in order. With A=1, clear, B=2
    // waiting, the clear drops A, and the result is B=2 over a store treated as empty.
    m_overlay.clear();
    m_overlayCleared = false;
    for (const Op& op : m_pending) {
        if (op.clearsAll) {
            m_overlay.clear();
            m_overlayCleared = true;
        }
        if (op.plain) m_overlay[op.plain->first] = op.plain->second;
    }
    if (m_pending.empty() && m_reportedWaiting) {
        m_reportedWaiting = false;
        Debug::Log("Settings store " + m_path + ": the waiting changes are written");
    }
    return m_pending.empty();
}

void Settings::Tick() {
    if (m_pending.empty()) return;
    // Submit and RetryPending both set m_lastRetry, so a change queued just now also waits 250 ms
    // before this tries it.
    if (std::chrono::steady_clock::now() - m_lastRetry < milliseconds(250)) return;
    RetryPending(FrameWait());
}

// Groups the body's writes into one transaction. The functions are copied into the Op and may run
// long after this returns if the store is busy, so whatever they capture must live that long.
bool Settings::Transact(const std::function<void(Settings&)>& body,
                        const std::function<void()>& committed) {
    if (m_inTransaction) {  // already inside one: its writes land with the outer ones
        body(*this);
        // Says only that no write has failed so far; the outer transaction has yet to commit.
        return m_lastError == SQLITE_OK;
    }
    return Submit({body, committed, "a group of changes", std::nullopt, false});
}

bool Settings::Set(const std::string& key, std::optional<Row> row) {
    if (m_inTransaction) return Write(key, row);
    Op op;
    // The lambda takes its own copies because the Op may wait in the queue. It is made before
    // `row` is moved into `plain`, which carries the same change to the overlay.
    op.body = [key, row](Settings& s) { s.Write(key, row); };
    op.what = key;
    op.plain.emplace(key, std::move(row));
    return Submit(std::move(op));
}

// A key stored under another kind counts as missing here: after SetFloat, GetInt returns `def`,
// although HasKey is true.
int Settings::GetInt(const std::string& key, int def) const {
    auto r = Read(key);
    return r && r->kind == Kind::Int ? static_cast<int>(r->integer) : def;
}
float Settings::GetFloat(const std::string& key, float def) const {
    auto r = Read(key);
    return r && r->kind == Kind::Float ? static_cast<float>(r->real) : def;
}
std::string Settings::GetString(const std::string& key, const std::string& def) const {
    auto r = Read(key);
    return r && r->kind == Kind::String ? r->text : def;
}
bool Settings::SetInt(const std::string& key, int v) {
    return Set(key, Row{Kind::Int, {}, v, 0});
}
bool Settings::SetFloat(const std::string& key, float v) {
    return Set(key, Row{Kind::Float, {}, 0, v});
}
bool Settings::SetString(const std::string& key, const std::string& v) {
    return Set(key, Row{Kind::String, v, 0, 0});
}
// An empty string or a zero still counts as present, because only the existence of a row is
// tested.
bool Settings::HasKey(const std::string& key) const {
    return Read(key).has_value();
}
// An empty row stands for deletion all the way down: Write turns it into a DELETE, and the overlay
// keeps it as a key known to be absent. Deleting a key that does not exist succeeds.
bool Settings::DeleteKey(const std::string& key) {
    return Set(key, std::nullopt);
}

bool Settings::DeleteAll() {
    auto body = [](Settings& s) {
        if (s.m_lastError == SQLITE_OK) s.m_lastError = Exec(s.m_db, "DELETE FROM settings");
    };
    if (m_inTransaction) {
        body(*this);
        return m_lastError == SQLITE_OK;
    }
    // The last field sets clearsAll, so while this waits reads treat the store as empty, except
    // for keys set afterwards.
    return Submit({body, {}, "every key", std::nullopt, true});
}

}  // namespace engine
