#include "service/SqliteStorage.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "service/RunSchema.h"
#include "service/TagCheck.h"
#include "service/TagKey.h"

namespace tsubaro::service {

void WaitForOtherWriters(sqlite3* db) {
    sqlite3_busy_handler(
        db,
        [](void*, int tries) {
            if (tries >= 100000) return 0;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            return 1;
        },
        nullptr);
}

namespace {

// Versioned schema: entry i brings the file from version i to i + 1. Never edit a shipped entry;
// append a new one.
constexpr std::array kMigrations = {
    R"sql(
CREATE TABLE settings (
    key TEXT PRIMARY KEY,
    value BLOB NOT NULL
);
CREATE TABLE players (
    id INTEGER PRIMARY KEY,
    tag TEXT NOT NULL,
    tag_key TEXT NOT NULL,
    created TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now'))
);
CREATE UNIQUE INDEX players_tag_key ON players (tag_key);
CREATE TABLE scores (
    id INTEGER PRIMARY KEY,
    player_id INTEGER NOT NULL REFERENCES players (id) ON DELETE CASCADE,
    season TEXT NOT NULL,
    score INTEGER NOT NULL CHECK (score >= 0 AND score <= 2147483647),
    reached TEXT NOT NULL,
    seq INTEGER NOT NULL
);
CREATE UNIQUE INDEX scores_player_season ON scores (player_id, season);
CREATE INDEX scores_ranking ON scores (season, score DESC, seq);
CREATE INDEX scores_seq ON scores (seq);
CREATE TABLE vibrations (
    id INTEGER PRIMARY KEY,
    received TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now')),
    duration TEXT NOT NULL,
    is_vibration TEXT NOT NULL,
    action TEXT NOT NULL,
    user TEXT NOT NULL,
    date TEXT NOT NULL
);
INSERT INTO settings (key, value) VALUES ('current_season', '1');
INSERT INTO settings (key, value) VALUES ('credits',
    'TSUBARO' || char(10) || char(10) || 'A reflex duel by Velmora' || char(10) || char(10) ||
    'Game, engine and web service: the Tsubaro team' || char(10) || char(10) ||
    'Thank you for playing!');
)sql",
    // Tag keys now also trim and collapse white space. The unique index on the key is dropped
    // while Migrate() re-keys every player (RekeyTags: on a collision the oldest keeps the key,
    // the later ones take a suffixed key and are logged), then comes back; a tag is also found
    // by its exact text, which was already unique.
    R"sql(
DROP INDEX players_tag_key;
CREATE UNIQUE INDEX players_tag ON players (tag);
)sql",
    // Each row's size, and an index that answers the caps' counts without reading the rows.
    R"sql(
ALTER TABLE vibrations ADD COLUMN bytes INTEGER NOT NULL DEFAULT 0;
UPDATE vibrations SET bytes = length(CAST(duration AS BLOB)) + length(CAST(is_vibration AS BLOB)) +
    length(CAST(action AS BLOB)) + length(CAST(user AS BLOB)) + length(CAST(date AS BLOB));
CREATE INDEX vibrations_received ON vibrations (received, bytes);
)sql",
    // The install a tag belongs to, as a salted hash of its key; NULL for a tag registered by a
    // game that sent none.
    R"sql(
ALTER TABLE players ADD COLUMN key_salt BLOB;
ALTER TABLE players ADD COLUMN key_hash BLOB;
)sql",
    kSqliteRunSchema,
};
constexpr size_t kRekeyMigration = 1;
constexpr const char* kAfterRekey = "CREATE UNIQUE INDEX players_tag_key ON players (tag_key)";

}  // namespace

// A prepared statement bound by position. Taken from the connection's `cache` (prepared there
// the first time) and reset for the next use when it goes out of scope; without a cache
// finalised.
class SqliteStorage::Statement {
public:
    Statement(sqlite3* db, Statements* cache, const char* sql) : m_db(db), m_cached(cache) {
        if (cache) {
            if (const auto it = cache->find(std::string_view(sql)); it != cache->end()) {
                m_stmt = it->second;
                return;
            }
        }
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) Fail("prepare");
        if (cache) cache->emplace(sql, m_stmt);
    }
    Statement(sqlite3* db, const char* sql) : Statement(db, nullptr, sql) {}
    ~Statement() {
        if (!m_cached) {
            sqlite3_finalize(m_stmt);
            return;
        }
        // Ends its read, so that it holds no snapshot of the database meanwhile.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, const std::string& text) {
        Check(sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT),
              "bind");
        return *this;
    }
    Statement& BindBlob(int index, const std::string& bytes) {
        Check(sqlite3_bind_blob64(m_stmt, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT),
              "bind");
        return *this;
    }
    Statement& BindNull(int index) {
        Check(sqlite3_bind_null(m_stmt, index), "bind");
        return *this;
    }
    Statement& Bind(int index, int64_t value) {
        Check(sqlite3_bind_int64(m_stmt, index, value), "bind");
        return *this;
    }

    // True while there is a row; false when done. Throws on errors other than a unique clash,
    // which it reports through `clash`.
    bool Step(bool* clash = nullptr) {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // SQLite undoes only the failed statement on a unique clash. The transaction stays open,
        // so the other writes that share it through Grouped are not affected.
        if (clash && sqlite3_extended_errcode(m_db) == SQLITE_CONSTRAINT_UNIQUE) {
            *clash = true;
            return false;
        }
        Fail("step");
        return false;
    }

    int64_t Int(int column) { return sqlite3_column_int64(m_stmt, column); }
    bool IsNull(int column) { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    std::string Text(int column) {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        const int n = sqlite3_column_bytes(m_stmt, column);
        return p ? std::string(p, static_cast<size_t>(n)) : std::string();
    }

private:
    void Check(int rc, const char* what) {
        if (rc != SQLITE_OK) Fail(what);
    }
    [[noreturn]] void Fail(const char* what) {
        throw StorageError(fmt::format("sqlite {}: {}", what, sqlite3_errmsg(m_db)));
    }

    sqlite3* m_db;
    bool m_cached;
    sqlite3_stmt* m_stmt = nullptr;
};

// A connection for one read: one of the pool, or the writer itself for a database in memory
// (then only between shared transactions, so that nothing uncommitted shows).
class SqliteStorage::Reader {
public:
    explicit Reader(SqliteStorage& owner) : m_owner(owner) {
        if (owner.m_readerCapacity == 0) {
            m_writerLock = std::unique_lock(owner.m_mutex);
            owner.m_committed.wait(m_writerLock, [&] { return !owner.m_open; });
            m_db = owner.m_db;
            m_statements = &owner.m_writerStatements;
            return;
        }
        std::unique_lock lock(owner.m_readerMutex);
        owner.m_readerReturned.wait(lock, [&] {
            return !owner.m_idleReaders.empty() || owner.m_openReaders < owner.m_readerCapacity;
        });
        if (!owner.m_idleReaders.empty()) {
            m_connection = std::move(owner.m_idleReaders.back());
            owner.m_idleReaders.pop_back();
            m_db = m_connection.db;
            m_statements = &m_connection.statements;
            return;
        }
        ++owner.m_openReaders;
        lock.unlock();
        try {
            m_db = m_connection.db = owner.Open();
            m_statements = &m_connection.statements;
        } catch (...) {
            lock.lock();
            --owner.m_openReaders;
            owner.m_readerReturned.notify_one();
            throw;
        }
    }
    ~Reader() {
        if (m_writerLock.owns_lock()) return;
        std::lock_guard lock(m_owner.m_readerMutex);
        m_owner.m_idleReaders.push_back(std::move(m_connection));
        m_owner.m_readerReturned.notify_one();
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    sqlite3* Db() const { return m_db; }
    Statements* Cache() const { return m_statements; }

private:
    SqliteStorage& m_owner;
    std::unique_lock<std::mutex> m_writerLock;
    Connection m_connection;  // a pooled one's
    sqlite3* m_db = nullptr;
    Statements* m_statements = nullptr;
};

sqlite3* SqliteStorage::Open() const {
    // Without the memory statistics SQLite's allocator takes no process-wide lock, which every
    // statement's allocations would otherwise queue on.
    static std::once_flag configured;
    std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(m_file.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw StorageError(fmt::format("cannot open {}: {}", m_file.string(), message));
    }
    WaitForOtherWriters(db);
    return db;
}

SqliteStorage::SqliteStorage(const std::filesystem::path& file, size_t readers)
    : m_file(file),
      m_inMemory(file == ":memory:"),
      m_readerCapacity(m_inMemory ? 0 : std::max<size_t>(readers, 1)) {
    m_db = Open();
    try {
        Exec(m_db, "PRAGMA journal_mode = WAL");
        Exec(m_db, "PRAGMA synchronous = FULL");
        Exec(m_db, "PRAGMA foreign_keys = ON");
        Migrate();
    } catch (...) {
        sqlite3_close(m_db);
        throw;
    }
    m_committer = std::thread([this] { Commit(); });
}

SqliteStorage::~SqliteStorage() {
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_queued.notify_all();
    m_committer.join();
    for (Connection& reader : m_idleReaders) Close(reader.db, reader.statements);
    Close(m_db, m_writerStatements);
}

void SqliteStorage::Close(sqlite3* db, Statements& statements) {
    for (const auto& [sql, statement] : statements) sqlite3_finalize(statement);
    statements.clear();
    sqlite3_close(db);
}

void SqliteStorage::Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        // sqlite3_exec allocates the message, so it is copied and then freed before the throw.
        sqlite3_free(error);
        throw StorageError("sqlite: " + message);
    }
}

void SqliteStorage::Migrate() {
    // Another process may migrate at the same time: the version is read inside the write lock.
    for (;;) {
        Exec(m_db, "BEGIN IMMEDIATE");
        try {
            int64_t at = 0;
            {  // finished before the migration: a live statement locks the tables against DROP
                Statement version(m_db, "PRAGMA user_version");
                version.Step();
                at = version.Int(0);
            }
            if (at >= static_cast<int64_t>(kMigrations.size())) {
                Exec(m_db, "COMMIT");
                return;
            }
            Exec(m_db, kMigrations[static_cast<size_t>(at)]);
            if (static_cast<size_t>(at) == kRekeyMigration) RekeyPlayers();
            Exec(m_db, fmt::format("PRAGMA user_version = {}", at + 1).c_str());
            Exec(m_db, "COMMIT");
        } catch (...) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
}

void SqliteStorage::RekeyPlayers() {
    std::vector<KeyedTag> players;
    {
        Statement all(m_db, "SELECT id, tag, tag_key FROM players ORDER BY id");
        while (all.Step()) players.push_back({all.Int(0), all.Text(1), all.Text(2)});
    }
    for (const KeyedTag& player : RekeyTags(players, m_migrationNotes)) {
        Statement s(m_db, &m_writerStatements, "UPDATE players SET tag_key = ?2 WHERE id = ?1");
        s.Bind(1, player.id).Bind(2, player.key);
        s.Step();
    }
    Exec(m_db, kAfterRekey);
}

// A write waiting in the queue; the writer's own thread sleeps until `done`.
struct SqliteStorage::Queued {
    std::function<void()> run;  // stores its result where the writer reads it
    std::exception_ptr error;
    bool done = false;
    std::condition_variable finished;
};

template <typename Write>
auto SqliteStorage::Grouped(Write&& write) {
    std::optional<decltype(write())> result;
    Queued queued;
    queued.run = [&] { result.emplace(write()); };
    std::unique_lock lock(m_mutex);
    m_queue.push_back(&queued);
    m_queued.notify_one();
    queued.finished.wait(lock, [&] { return queued.done; });
    if (queued.error) std::rethrow_exception(queued.error);
    return std::move(*result);
}

void SqliteStorage::Commit() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_queued.wait(lock, [&] { return !m_queue.empty() || m_closing; });
        if (m_queue.empty()) return;
        std::vector<Queued*> batch(m_queue.begin(), m_queue.end());
        m_queue.clear();
        m_open = true;
        lock.unlock();
        RunBatch(batch);
        lock.lock();
        m_open = false;
        for (Queued* queued : batch) {
            queued->done = true;
            queued->finished.notify_one();
        }
        m_committed.notify_all();
    }
}

// One transaction for the whole batch. A write that fails alone (a statement SQLite undid by
// itself) gets its own error; when the transaction is lost (undone, or its commit failed),
// every write in it gets an error and none is answered as stored.
void SqliteStorage::RunBatch(std::vector<Queued*>& batch) {
    const auto lost = [](auto from, auto to, const std::exception_ptr& error) {
        for (auto it = from; it != to; ++it) {
            if (!(*it)->error) (*it)->error = error;
        }
    };
    auto begin = batch.begin();
    while (begin != batch.end()) {
        try {
            Exec(m_db, "BEGIN IMMEDIATE");
        } catch (...) {
            lost(begin, batch.end(), std::current_exception());
            return;
        }
        auto it = begin;
        for (; it != batch.end(); ++it) {
            try {
                (*it)->run();
            } catch (...) {
                (*it)->error = std::current_exception();
                if (sqlite3_get_autocommit(m_db)) {
                    ++it;
                    break;
                }
            }
        }
        if (sqlite3_get_autocommit(m_db)) {
            lost(begin, it,
                 std::make_exception_ptr(
                     StorageError("sqlite: the transaction was undone; nothing of it was stored")));
        } else if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            const std::string message = sqlite3_errmsg(m_db);
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            for (auto j = begin; j != it; ++j) {
                (*j)->error = std::make_exception_ptr(StorageError(
                    "sqlite: the commit failed; nothing of it was stored: " + message));
            }
        }
        begin = it;
    }
}

int SqliteStorage::SchemaVersion() {
    Reader reader(*this);
    Statement s(reader.Db(), reader.Cache(), "PRAGMA user_version");
    s.Step();
    return static_cast<int>(s.Int(0));
}

std::optional<std::string> SqliteStorage::GetValue(const std::string& key) {
    Reader reader(*this);
    Statement s(reader.Db(), reader.Cache(), "SELECT value FROM settings WHERE key = ?1");
    s.Bind(1, key);
    if (!s.Step()) return std::nullopt;
    return s.Text(0);
}

void SqliteStorage::SetValue(const std::string& key, const std::string& value) {
    Grouped([&] {
        Statement s(m_db, &m_writerStatements,
                    "INSERT INTO settings (key, value) VALUES (?1, ?2) "
                    "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
        s.Bind(1, key).BindBlob(2, value);
        s.Step();
        return true;
    });
}

void SqliteStorage::EraseValue(const std::string& key) {
    Grouped([&] {
        Statement s(m_db, &m_writerStatements, "DELETE FROM settings WHERE key = ?1");
        s.Bind(1, key);
        s.Step();
        return true;
    });
}

std::optional<Player> SqliteStorage::FindPlayer(const std::string& tag, const std::string& tagKey) {
    Reader reader(*this);
    Statement s(reader.Db(), reader.Cache(),
                "SELECT id, tag, key_salt, key_hash FROM players WHERE tag = ?1 OR tag_key = ?2 "
                "ORDER BY tag = ?1 DESC LIMIT 1");
    s.Bind(1, tag).Bind(2, tagKey);
    if (!s.Step()) return std::nullopt;
    Player player{s.Int(0), s.Text(1), std::nullopt};
    if (!s.IsNull(3)) player.installKey = KeyHash{s.Text(2), s.Text(3)};
    return player;
}

TagWrite SqliteStorage::AddPlayer(const std::string& tag, const std::string& tagKey,
                                  const std::optional<KeyHash>& installKey) {
    return Grouped([&] {
        Statement s(
            m_db, &m_writerStatements,
            "INSERT INTO players (tag, tag_key, key_salt, key_hash) VALUES (?1, ?2, ?3, ?4)");
        s.Bind(1, tag).Bind(2, tagKey);
        if (installKey)
            s.BindBlob(3, installKey->salt).BindBlob(4, installKey->hash);
        else
            s.BindNull(3).BindNull(4);
        bool clash = false;
        s.Step(&clash);
        return clash ? TagWrite::Taken : TagWrite::Done;
    });
}

TagWrite SqliteStorage::RenamePlayer(int64_t playerId, const std::string& tag,
                                     const std::string& tagKey) {
    return Grouped([&] {
        // The scores point at the player, so one statement moves them with the tag.
        Statement s(m_db, &m_writerStatements,
                    "UPDATE players SET tag = ?2, tag_key = ?3 WHERE id = ?1");
        s.Bind(1, playerId).Bind(2, tag).Bind(3, tagKey);
        bool clash = false;
        s.Step(&clash);
        if (clash) return TagWrite::Taken;
        return sqlite3_changes(m_db) == 1 ? TagWrite::Done : TagWrite::UnknownPlayer;
    });
}

bool SqliteStorage::RemovePlayer(int64_t playerId) {
    return Grouped([&] {
        Statement s(m_db, &m_writerStatements, "DELETE FROM players WHERE id = ?1");
        s.Bind(1, playerId);
        s.Step();
        return sqlite3_changes(m_db) == 1;
    });
}

std::optional<KeyHash> SqliteStorage::BindInstallKey(int64_t playerId, const KeyHash& installKey) {
    // One writer: the key read back is the one the update left, this request's or an earlier's.
    return Grouped([&]() -> std::optional<KeyHash> {
        {
            Statement bind(m_db, &m_writerStatements,
                           "UPDATE players SET key_salt = ?2, key_hash = ?3 "
                           "WHERE id = ?1 AND key_hash IS NULL");
            bind.Bind(1, playerId).BindBlob(2, installKey.salt).BindBlob(3, installKey.hash);
            bind.Step();
        }
        Statement bound(m_db, &m_writerStatements,
                        "SELECT key_salt, key_hash FROM players WHERE id = ?1");
        bound.Bind(1, playerId);
        if (!bound.Step() || bound.IsNull(1)) return std::nullopt;
        return KeyHash{bound.Text(0), bound.Text(1)};
    });
}

bool SqliteStorage::ReleaseInstallKey(int64_t playerId) {
    return Grouped([&] {
        Statement s(m_db, &m_writerStatements,
                    "UPDATE players SET key_salt = NULL, key_hash = NULL "
                    "WHERE id = ?1 AND key_hash IS NOT NULL");
        s.Bind(1, playerId);
        s.Step();
        return sqlite3_changes(m_db) == 1;
    });
}

namespace {
// `seq` orders equal scores by when they were reached; a tie never replaces the earlier.
constexpr const char* kUpsertScore =
    "INSERT INTO scores (player_id, season, score, reached, seq) VALUES "
    "(?1, ?2, ?3, strftime('%Y-%m-%d %H:%M:%S', 'now'), "
    "(SELECT COALESCE(MAX(seq), 0) + 1 FROM scores)) "
    "ON CONFLICT (player_id, season) DO UPDATE SET score = excluded.score, "
    "reached = excluded.reached, seq = excluded.seq "
    "WHERE excluded.score > scores.score";
}  // namespace

bool SqliteStorage::SubmitScore(int64_t playerId, const std::string& season, int32_t score) {
    return Grouped([&] { return Upsert(playerId, season, score) == ScoreWrite::Stored; });
}

ScoreOutcome SqliteStorage::SubmitScoreByTag(const std::string& tag, const std::string& tagKey,
                                             int32_t score) {
    return Grouped([&] { return WriteScore({tag, tagKey, score, std::nullopt, false}, false); });
}

ScoreOutcome SqliteStorage::SubmitScoreAs(const ScoreSubmit& submit) {
    return Grouped([&] { return WriteScore(submit, true); });
}

// The steps of a submit on the writer connection, inside the queued transaction: the player,
// its install (when `checkInstall`), the season, the score, and the run's row when it is kept.
// A score and its run's row go together: one that fails undoes the other, and nothing else.
ScoreOutcome SqliteStorage::WriteScore(const ScoreSubmit& submit, bool checkInstall) {
    ScoreOutcome outcome;
    {  // each look-up ends its read before the writes
        Statement player(
            m_db, &m_writerStatements,
            "SELECT id, key_salt, key_hash FROM players WHERE tag = ?1 OR tag_key = ?2 "
            "ORDER BY tag = ?1 DESC LIMIT 1");
        player.Bind(1, submit.tag).Bind(2, submit.tagKey);
        if (!player.Step()) return outcome;
        outcome.playerId = player.Int(0);
        if (checkInstall) {
            if (player.IsNull(2)) {
                if (submit.installKey) outcome.result = ScoreWrite::Unbound;
            } else if (!submit.installKey ||
                       !InstallKeyMatches({player.Text(1), player.Text(2)}, *submit.installKey)) {
                outcome.result = ScoreWrite::OtherInstall;
            }
            if (outcome.result != ScoreWrite::UnknownPlayer) return outcome;
        }
    }
    {
        Statement season(m_db, &m_writerStatements, "SELECT value FROM settings WHERE key = ?1");
        season.Bind(1, std::string(kCurrentSeasonKey));
        outcome.season = season.Step() ? season.Text(0) : "none";
    }
    if (outcome.season == "none") {
        outcome.result = ScoreWrite::NoSeason;
        return outcome;
    }
    if (!submit.keepRun) {
        outcome.result = Upsert(outcome.playerId, outcome.season, submit.score);
        return outcome;
    }
    Statement(m_db, &m_writerStatements, "SAVEPOINT submit").Step();
    try {
        outcome.result = Upsert(outcome.playerId, outcome.season, submit.score);
        if (outcome.result == ScoreWrite::Stored) {
            Statement run(m_db, &m_writerStatements, kSqliteKeepPlainRun);
            run.Bind(1, outcome.playerId).Bind(2, submit.tag).Bind(3, outcome.season);
            run.Bind(4, static_cast<int64_t>(submit.score)).Bind(5, int64_t{1});
            run.Step();
            outcome.runKept = true;
        }
        Statement(m_db, &m_writerStatements, "RELEASE submit").Step();
    } catch (...) {
        // Unless SQLite undid the whole transaction itself (RunBatch then fails it all).
        if (!sqlite3_get_autocommit(m_db)) {
            try {
                Statement(m_db, &m_writerStatements, "ROLLBACK TO submit").Step();
                Statement(m_db, &m_writerStatements, "RELEASE submit").Step();
            } catch (...) {
                // Not undone alone: the whole transaction goes, so no score stays without its row.
                sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
        }
        throw;
    }
    return outcome;
}

ScoreWrite SqliteStorage::Upsert(int64_t playerId, const std::string& season, int32_t score) {
    Statement s(m_db, &m_writerStatements, kUpsertScore);
    s.Bind(1, playerId).Bind(2, season).Bind(3, static_cast<int64_t>(score));
    s.Step();
    return sqlite3_changes(m_db) == 1 ? ScoreWrite::Stored : ScoreWrite::NotBetter;
}

std::vector<RankingEntry> SqliteStorage::Ranking(const std::string& season, int limit) {
    Reader reader(*this);
    Statement s(
        reader.Db(), reader.Cache(),
        "SELECT scores.id, scores.score, players.tag, scores.reached, scores.verified FROM scores "
        "JOIN players ON players.id = scores.player_id WHERE scores.season = ?1 "
        "ORDER BY scores.score DESC, scores.seq ASC LIMIT ?2");
    s.Bind(1, season).Bind(2, static_cast<int64_t>(limit));
    std::vector<RankingEntry> rows;
    while (s.Step()) {
        rows.push_back(
            {s.Int(0), static_cast<int32_t>(s.Int(1)), s.Text(2), s.Text(3), s.Int(4) != 0});
    }
    return rows;
}

std::vector<PlacedEntry> SqliteStorage::FindInRanking(const std::string& season,
                                                      const std::string& keyPart, int limit) {
    Reader reader(*this);
    // The places come from the whole season in the ranking's order (the index's), then the
    // rows are picked: one pass over the season.
    Statement s(reader.Db(), reader.Cache(),
                "SELECT place, id, score, tag, reached, verified FROM ("
                "  SELECT row_number() OVER (ORDER BY scores.score DESC, scores.seq ASC) AS place,"
                "    scores.id, scores.score, players.tag, players.tag_key, scores.reached,"
                "    scores.verified"
                "  FROM scores JOIN players ON players.id = scores.player_id"
                "  WHERE scores.season = ?1) "
                "WHERE instr(tag_key, ?2) > 0 ORDER BY place LIMIT ?3");
    s.Bind(1, season).Bind(2, keyPart).Bind(3, static_cast<int64_t>(limit));
    std::vector<PlacedEntry> rows;
    while (s.Step()) {
        rows.push_back(
            {s.Int(0),
             {s.Int(1), static_cast<int32_t>(s.Int(2)), s.Text(3), s.Text(4), s.Int(5) != 0}});
    }
    return rows;
}

std::vector<std::string> SqliteStorage::ScoredSeasons(int limit) {
    Reader reader(*this);
    // Each step seeks the next name in the ranking index, so the work is per season, not per row.
    Statement s(reader.Db(), reader.Cache(),
                "WITH RECURSIVE seasons (name, n) AS ("
                "  SELECT (SELECT min(season) FROM scores), 1"
                "  UNION ALL"
                "  SELECT (SELECT min(season) FROM scores WHERE season > seasons.name), n + 1"
                "  FROM seasons WHERE seasons.name IS NOT NULL AND n < ?1) "
                "SELECT name FROM seasons WHERE name IS NOT NULL");
    s.Bind(1, static_cast<int64_t>(limit));
    std::vector<std::string> seasons;
    while (s.Step()) seasons.push_back(s.Text(0));
    return seasons;
}

bool SqliteStorage::AddVibration(const VibrationRow& row, const VibrationCaps& caps,
                                 const std::string& dayStart) {
    const auto bytes = static_cast<int64_t>(row.duration.size() + row.isVibration.size() +
                                            row.action.size() + row.user.size() + row.date.size());
    // One writer connection: the counts see every row written before, committed or in this batch.
    return Grouped([&] {
        Statement s(m_db, &m_writerStatements,
                    "INSERT INTO vibrations (duration, is_vibration, action, user, date, bytes) "
                    "SELECT ?1, ?2, ?3, ?4, ?5, ?6 "
                    "WHERE (SELECT count(*) < ?7 AND coalesce(sum(bytes), 0) + ?6 <= ?8 "
                    "       FROM vibrations) "
                    "  AND (SELECT count(*) < ?9 AND coalesce(sum(bytes), 0) + ?6 <= ?10 "
                    "       FROM vibrations WHERE received >= ?11)");
        s.Bind(1, row.duration).Bind(2, row.isVibration).Bind(3, row.action).Bind(4, row.user);
        s.Bind(5, row.date).Bind(6, bytes).Bind(7, caps.totalRows).Bind(8, caps.totalBytes);
        s.Bind(9, caps.dayRows).Bind(10, caps.dayBytes).Bind(11, dayStart);
        s.Step();
        return sqlite3_changes(m_db) == 1;
    });
}

int64_t SqliteStorage::RemoveVibrations(const std::string& before) {
    return Grouped([&] {
        Statement s(m_db, &m_writerStatements,
                    before.empty() ? "DELETE FROM vibrations"
                                   : "DELETE FROM vibrations WHERE received < ?1");
        if (!before.empty()) s.Bind(1, before);
        s.Step();
        return static_cast<int64_t>(sqlite3_changes(m_db));
    });
}

std::vector<VibrationRow> SqliteStorage::Vibrations() {
    Reader reader(*this);
    Statement s(reader.Db(), reader.Cache(),
                "SELECT id, received, duration, is_vibration, action, user, date FROM vibrations "
                "ORDER BY id");
    std::vector<VibrationRow> rows;
    while (s.Step()) {
        rows.push_back(
            {s.Int(0), s.Text(1), s.Text(2), s.Text(3), s.Text(4), s.Text(5), s.Text(6)});
    }
    return rows;
}

}  // namespace tsubaro::service
