#include "service/PostgresStorage.h"

#include <fmt/format.h>
#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "service/RunSchema.h"
#include "service/TagKey.h"

namespace tsubaro::service {

namespace {

// The SQLite schema in PostgreSQL's words: the same tables, columns, indexes and first rows.
// Raw values (the settings, the vibration fields as received) are bytes; tags and seasons text.
// Entry i brings the database from version i to i + 1. Never edit a shipped entry; append.
constexpr std::array kMigrations = {
    R"sql(
CREATE TABLE settings (
    key TEXT PRIMARY KEY,
    value BYTEA NOT NULL
);
CREATE TABLE players (
    id BIGSERIAL PRIMARY KEY,
    tag TEXT NOT NULL,
    tag_key TEXT NOT NULL,
    created TEXT NOT NULL DEFAULT (to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS'))
);
CREATE UNIQUE INDEX players_tag_key ON players (tag_key);
CREATE SEQUENCE scores_reached;
CREATE TABLE scores (
    id BIGSERIAL PRIMARY KEY,
    player_id BIGINT NOT NULL REFERENCES players (id) ON DELETE CASCADE,
    season TEXT NOT NULL,
    score INTEGER NOT NULL CHECK (score >= 0),
    reached TEXT NOT NULL,
    seq BIGINT NOT NULL
);
CREATE UNIQUE INDEX scores_player_season ON scores (player_id, season);
CREATE INDEX scores_ranking ON scores (season, score DESC, seq);
CREATE INDEX scores_seq ON scores (seq);
CREATE TABLE vibrations (
    id BIGSERIAL PRIMARY KEY,
    received TEXT NOT NULL DEFAULT (to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS')),
    duration BYTEA NOT NULL,
    is_vibration BYTEA NOT NULL,
    action BYTEA NOT NULL,
    "user" BYTEA NOT NULL,
    date BYTEA NOT NULL
);
INSERT INTO settings (key, value) VALUES ('current_season', convert_to('1', 'UTF8'));
INSERT INTO settings (key, value) VALUES ('credits', convert_to(
    E'TSUBARO\n\nA reflex duel by Velmora\n\nGame, engine and web service: the Tsubaro team\n\n'
    'Thank you for playing!', 'UTF8'));
)sql",
    // As in SQLite: the key index is dropped while Migrate() re-keys every player (trimmed,
    // collapsed white space; on a collision the oldest keeps the key, the later ones take a
    // suffixed key and are logged), then comes back; the exact tag gets its own unique index.
    R"sql(
DROP INDEX players_tag_key;
CREATE UNIQUE INDEX players_tag ON players (tag);
)sql",
    // Each row's size, and an index that answers the caps' counts without reading the rows.
    R"sql(
ALTER TABLE vibrations ADD COLUMN bytes BIGINT NOT NULL DEFAULT 0;
UPDATE vibrations SET bytes = octet_length(duration) + octet_length(is_vibration) +
    octet_length(action) + octet_length("user") + octet_length(date);
CREATE INDEX vibrations_received ON vibrations (received) INCLUDE (bytes);
)sql",
    // The install a tag belongs to, as a salted hash of its key; NULL for a tag registered by a
    // game that sent none.
    R"sql(
ALTER TABLE players ADD COLUMN key_salt BYTEA, ADD COLUMN key_hash BYTEA,
    ADD CONSTRAINT players_install_key CHECK ((key_salt IS NULL) = (key_hash IS NULL));
)sql",
    kPostgresRunSchema,
};
constexpr size_t kRekeyMigration = 1;
constexpr const char* kAfterRekey = "CREATE UNIQUE INDEX players_tag_key ON players (tag_key)";

// Any number: the lock that lets one process at a time migrate.
constexpr int64_t kMigrationLock = 0x7453'7562'6172'6f01;
// Held by a vibration write from its caps' counts to its commit, so processes cannot overshoot.
constexpr int64_t kVibrationLock = 0x7453'7562'6172'6f02;

// Submits in one commit at most, and committers at most: past these a commit waits on the
// server's CPU, not on its disk.
constexpr size_t kBatchLimit = 256;
constexpr size_t kCommitterLimit = 16;

// Type numbers of PostgreSQL's built-in types. Each parameter is sent with one, so the server
// knows how to read its bytes and need not infer a type from the SQL.
constexpr Oid kTextOid = 25;
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;

// One parameter, always sent in binary: the bytes go as they are, with their length, so no
// value is cut at a NUL or read as SQL.
struct Param {
    std::string bytes;
    Oid type;
    bool null = false;
};

Param Text(const std::string& text) {
    return {text, kTextOid};
}
Param Bytes(const std::string& bytes) {
    return {bytes, kByteaOid};
}
Param NullBytes() {
    return {{}, kByteaOid, true};
}
Param Int(int64_t value) {
    std::string bytes(8, '\0');
    for (int i = 7; i >= 0; --i) {
        bytes[static_cast<size_t>(i)] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    return {bytes, kInt8Oid};
}

// libpq prints notices to stderr by default. CREATE TABLE IF NOT EXISTS raises one whenever the
// table is already there, so each later start would print it.
void IgnoreNotice(void*, const char*) {}

}  // namespace

// A result in binary format; cleared when it goes out of scope.
class PostgresStorage::Result {
public:
    // Takes ownership of the PGresult. Null is allowed and reads as zero rows, which is what Exec
    // hands back after a clash.
    explicit Result(PGresult* result = nullptr) : m_result(result) {}
    ~Result() { PQclear(m_result); }
    // The source is left null, so the PGresult is cleared once.
    Result(Result&& other) noexcept : m_result(other.m_result) { other.m_result = nullptr; }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    Result& operator=(Result&&) = delete;

    PGresult* Raw() const { return m_result; }
    int Rows() const { return m_result ? PQntuples(m_result) : 0; }
    // Rows a write touched.
    int64_t Changed() const {
        const char* n = m_result ? PQcmdTuples(m_result) : "";
        return *n ? std::strtoll(n, nullptr, 10) : 0;
    }
    int64_t Int(int row, int column) const {
        const auto* p = reinterpret_cast<const unsigned char*>(PQgetvalue(m_result, row, column));
        const int n = PQgetlength(m_result, row, column);
        uint64_t value = (n > 0 && (p[0] & 0x80)) ? ~uint64_t{0} : 0;  // sign of int2/int4
        for (int i = 0; i < n; ++i) value = value << 8 | p[i];
        return static_cast<int64_t>(value);
    }
    bool IsNull(int row, int column) const { return PQgetisnull(m_result, row, column) == 1; }
    std::string Text(int row, int column) const {
        return std::string(PQgetvalue(m_result, row, column),
                           static_cast<size_t>(PQgetlength(m_result, row, column)));
    }

private:
    PGresult* m_result;
};

// A pooled connection for one call: back to the pool when done, closed if it broke.
class PostgresStorage::Lease {
public:
    explicit Lease(PostgresStorage& owner) : m_owner(owner) {
        std::unique_lock lock(owner.m_mutex);
        owner.m_returned.wait(
            lock, [&] { return !owner.m_idle.empty() || owner.m_open < owner.m_capacity; });
        if (!owner.m_idle.empty()) {
            m_conn = owner.m_idle.back();
            owner.m_idle.pop_back();
            m_prepared = &owner.m_prepared[m_conn];
            return;
        }
        ++owner.m_open;
        lock.unlock();
        try {
            m_conn = owner.Open();
        } catch (...) {
            lock.lock();
            --owner.m_open;
            owner.m_returned.notify_one();
            throw;
        }
        lock.lock();
        m_prepared = &owner.m_prepared[m_conn];
    }
    ~Lease() {
        std::lock_guard lock(m_owner.m_mutex);
        if (PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) == PQTRANS_IDLE) {
            m_owner.m_idle.push_back(m_conn);
        } else {
            m_owner.m_prepared.erase(m_conn);
            PQfinish(m_conn);
            --m_owner.m_open;
        }
        m_owner.m_returned.notify_one();
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    // Throws StorageError, except for a unique clash when `clash` is given: then it is set and an
    // empty result comes back.
    Result Exec(const char* sql, std::initializer_list<Param> params = {}, bool* clash = nullptr) {
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
        std::vector<Oid> types;
        for (const Param& p : params) {
            values.push_back(p.null ? nullptr : p.bytes.data());
            lengths.push_back(static_cast<int>(p.bytes.size()));
            formats.push_back(1);
            types.push_back(p.type);
        }
        // Parsed and planned once per connection, then only bound and run.
        auto name = m_prepared->find(sql);
        if (name == m_prepared->end()) {
            std::string fresh = "s" + std::to_string(m_prepared->size());
            Check(Result(PQprepare(m_conn, fresh.c_str(), sql, static_cast<int>(types.size()),
                                   types.data())),
                  nullptr);
            name = m_prepared->emplace(sql, std::move(fresh)).first;
        }
        Result result(PQexecPrepared(m_conn, name->second.c_str(), static_cast<int>(values.size()),
                                     values.data(), lengths.data(), formats.data(), 1));
        return Check(std::move(result), clash);
    }

    // Several statements without parameters (migrations).
    void Script(const char* sql) { Check(Result(PQexec(m_conn, sql)), nullptr); }

    // Leaves a failed transaction so that the connection goes back clean.
    void Rollback() { PQclear(PQexec(m_conn, "ROLLBACK")); }

private:
    // Passes a good result through and turns the rest into an exception or a clash. Inside BEGIN,
    // a clash has already aborted the transaction, so the caller must roll back before it uses the
    // connection again.
    Result Check(Result result, bool* clash) {
        PGresult* r = result.Raw();
        // libpq returns null when it is out of memory or could not send the command; the reason is
        // then on the connection, not in a result.
        const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        // COMMAND_OK is for statements that return no rows, TUPLES_OK for those that can, even
        // when they return none.
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        // 23505 is the SQLSTATE for a unique violation. Other constraint failures, such as a
        // foreign key or a CHECK, still throw.
        if (clash && state && std::strcmp(state, "23505") == 0) {
            *clash = true;
            return Result();
        }
        std::string message = r ? PQresultErrorMessage(r) : PQerrorMessage(m_conn);
        while (!message.empty() && message.back() == '\n') message.pop_back();
        throw StorageError("postgresql: " + message);
    }

    PostgresStorage& m_owner;
    pg_conn* m_conn = nullptr;
    std::unordered_map<std::string, std::string>* m_prepared = nullptr;
};

namespace {

// libpq quotes a malformed address whole in its message, password and all. Every password the
// address holds (in its user part or as a password= parameter) becomes "***".
std::string WithoutPasswords(std::string message, const std::string& address) {
    std::vector<std::string> passwords;
    if (const size_t scheme = address.find("://"); scheme != std::string::npos) {
        const size_t start = scheme + 3;
        const size_t end = address.find_first_of("@/", start);
        if (end != std::string::npos && address[end] == '@') {
            const size_t colon = address.find(':', start);
            if (colon < end) passwords.push_back(address.substr(colon + 1, end - colon - 1));
        }
    }
    constexpr std::string_view kKey = "password=";
    for (size_t at = address.find(kKey); at != std::string::npos; at = address.find(kKey, at + 1)) {
        const size_t start = at + kKey.size();
        const size_t end = address.find('&', start);
        passwords.push_back(address.substr(start, end == std::string::npos ? end : end - start));
    }
    for (const std::string& password : passwords) {
        if (password.empty()) continue;
        for (size_t at = message.find(password); at != std::string::npos;
             at = message.find(password, at + 3)) {
            message.replace(at, password.size(), "***");
        }
    }
    return message;
}

std::string Trimmed(std::string message) {
    while (!message.empty() && message.back() == '\n') message.pop_back();
    return message;
}

}  // namespace

PostgresStorage::PostgresStorage(std::string conninfo, size_t connections)
    : m_conninfo(std::move(conninfo)), m_capacity(connections == 0 ? 1 : connections) {
    char* error = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(m_conninfo.c_str(), &error);
    if (!parsed) {
        const std::string message = error ? error : "out of memory";
        PQfreemem(error);
        throw StorageError("malformed PostgreSQL address: " +
                           WithoutPasswords(Trimmed(message), m_conninfo));
    }
    PQconninfoFree(parsed);
    Migrate();
    // Each committer holds a connection only while it commits; the others serve the reads.
    const size_t committers = std::clamp<size_t>(m_capacity / 4, 1, kCommitterLimit);
    m_awake = std::max<size_t>(2, committers / 4);
    for (size_t i = 0; i < committers; ++i) m_committers.emplace_back([this] { Commit(); });
}

PostgresStorage::~PostgresStorage() {
    {
        std::lock_guard lock(m_queueMutex);
        m_closing = true;
    }
    m_queued.notify_all();
    for (std::thread& committer : m_committers) committer.join();
    for (pg_conn* conn : m_idle) PQfinish(conn);
}

pg_conn* PostgresStorage::Open() {
    PGconn* conn = PQconnectdb(m_conninfo.c_str());
    if (!conn) throw StorageError("postgresql: out of memory");
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string message = WithoutPasswords(Trimmed(PQerrorMessage(conn)), m_conninfo);
        PQfinish(conn);
        throw StorageError("cannot connect to PostgreSQL: " + message);
    }
    PQsetNoticeProcessor(conn, &IgnoreNotice, nullptr);
    return conn;
}

void PostgresStorage::Migrate() {
    Lease db(*this);
    db.Exec("BEGIN");
    try {
        // Another process may migrate at the same time: one holds the lock, the other waits
        // and then finds the work done.
        db.Exec("SELECT pg_advisory_xact_lock($1)", {Int(kMigrationLock)});
        db.Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        Result at = db.Exec("SELECT version FROM schema_version");
        int64_t version = 0;
        if (at.Rows() == 0) {
            db.Exec("INSERT INTO schema_version (version) VALUES (0)");
        } else {
            version = at.Int(0, 0);
        }
        for (; version < static_cast<int64_t>(kMigrations.size()); ++version) {
            db.Script(kMigrations[static_cast<size_t>(version)]);
            if (static_cast<size_t>(version) == kRekeyMigration) {
                std::vector<KeyedTag> players;
                const Result all = db.Exec("SELECT id, tag, tag_key FROM players ORDER BY id");
                for (int row = 0; row < all.Rows(); ++row)
                    players.push_back({all.Int(row, 0), all.Text(row, 1), all.Text(row, 2)});
                for (const KeyedTag& player : RekeyTags(players, m_migrationNotes))
                    db.Exec("UPDATE players SET tag_key = $2 WHERE id = $1",
                            {Int(player.id), Text(player.key)});
                db.Script(kAfterRekey);
            }
            db.Exec("UPDATE schema_version SET version = $1", {Int(version + 1)});
        }
        db.Exec("COMMIT");
    } catch (...) {
        db.Rollback();
        throw;
    }
}

int PostgresStorage::SchemaVersion() {
    Lease db(*this);
    const Result r = db.Exec("SELECT version FROM schema_version");
    return r.Rows() ? static_cast<int>(r.Int(0, 0)) : 0;
}

// A missing key gives nullopt, a stored empty value an empty string.
std::optional<std::string> PostgresStorage::GetValue(const std::string& key) {
    Lease db(*this);
    const Result r = db.Exec("SELECT value FROM settings WHERE key = $1", {Text(key)});
    if (r.Rows() == 0) return std::nullopt;
    return r.Text(0, 0);
}

// One upsert statement, so two processes setting the same new key do not fail on each other.
void PostgresStorage::SetValue(const std::string& key, const std::string& value) {
    Lease db(*this);
    db.Exec(
        "INSERT INTO settings (key, value) VALUES ($1, $2) "
        "ON CONFLICT (key) DO UPDATE SET value = EXCLUDED.value",
        {Text(key), Bytes(value)});
}

// Erasing a key that is not there is no error.
void PostgresStorage::EraseValue(const std::string& key) {
    Lease db(*this);
    db.Exec("DELETE FROM settings WHERE key = $1", {Text(key)});
}

std::optional<Player> PostgresStorage::FindPlayer(const std::string& tag,
                                                  const std::string& tagKey) {
    // No tag holds a NUL (the filter refuses control characters), and PostgreSQL text cannot.
    if (tag.find('\0') != std::string::npos || tagKey.find('\0') != std::string::npos)
        return std::nullopt;
    Lease db(*this);
    const Result r = db.Exec(
        "SELECT id, tag, key_salt, key_hash FROM players WHERE tag = $1 OR tag_key = $2 "
        "ORDER BY tag = $1 DESC LIMIT 1",
        {Text(tag), Text(tagKey)});
    if (r.Rows() == 0) return std::nullopt;
    Player player{r.Int(0, 0), r.Text(0, 1), std::nullopt};
    if (!r.IsNull(0, 3)) player.installKey = KeyHash{r.Text(0, 2), r.Text(0, 3)};
    return player;
}

TagWrite PostgresStorage::AddPlayer(const std::string& tag, const std::string& tagKey,
                                    const std::optional<KeyHash>& installKey) {
    Lease db(*this);
    // The unique index decides between racing registrations, in this process or another.
    const Result r = db.Exec(
        "INSERT INTO players (tag, tag_key, key_salt, key_hash) VALUES ($1, $2, $3, $4) "
        "ON CONFLICT DO NOTHING RETURNING id",
        {Text(tag), Text(tagKey), installKey ? Bytes(installKey->salt) : NullBytes(),
         installKey ? Bytes(installKey->hash) : NullBytes()});
    return r.Rows() == 1 ? TagWrite::Done : TagWrite::Taken;
}

// Changes the tag and its key together. Keeping the same tagKey is no clash, since a row does not
// conflict with itself.
TagWrite PostgresStorage::RenamePlayer(int64_t playerId, const std::string& tag,
                                       const std::string& tagKey) {
    Lease db(*this);
    db.Exec("BEGIN");
    try {
        // The scores point at the player, so they follow the new tag.
        bool clash = false;
        const Result r = db.Exec("UPDATE players SET tag = $2, tag_key = $3 WHERE id = $1",
                                 {Int(playerId), Text(tag), Text(tagKey)}, &clash);
        // After a clash the server accepts nothing but the end of the transaction. An update of no
        // rows means that the id does not exist.
        if (clash || r.Changed() != 1) {
            db.Rollback();
            return clash ? TagWrite::Taken : TagWrite::UnknownPlayer;
        }
        db.Exec("COMMIT");
        return TagWrite::Done;
    } catch (...) {
        db.Rollback();
        throw;
    }
}

// The count covers the players row alone, so it is 1 however many scores the cascade takes along.
// An unknown id gives false.
bool PostgresStorage::RemovePlayer(int64_t playerId) {
    Lease db(*this);
    return db.Exec("DELETE FROM players WHERE id = $1", {Int(playerId)}).Changed() == 1;
}

std::optional<KeyHash> PostgresStorage::BindInstallKey(int64_t playerId,
                                                       const KeyHash& installKey) {
    Lease db(*this);
    const Result bound = db.Exec(
        "UPDATE players SET key_salt = $2, key_hash = $3 WHERE id = $1 AND key_hash IS NULL "
        "RETURNING key_salt, key_hash",
        {Int(playerId), Bytes(installKey.salt), Bytes(installKey.hash)});
    if (bound.Rows() == 1) return KeyHash{bound.Text(0, 0), bound.Text(0, 1)};
    // Bound already: a statement of its own, whose snapshot holds the binding that won.
    const Result r =
        db.Exec("SELECT key_salt, key_hash FROM players WHERE id = $1", {Int(playerId)});
    if (r.Rows() == 0 || r.IsNull(0, 1)) return std::nullopt;
    return KeyHash{r.Text(0, 0), r.Text(0, 1)};
}

bool PostgresStorage::ReleaseInstallKey(int64_t playerId) {
    Lease db(*this);
    return db.Exec(
                 "UPDATE players SET key_salt = NULL, key_hash = NULL "
                 "WHERE id = $1 AND key_hash IS NOT NULL",
                 {Int(playerId)})
               .Changed() == 1;
}

bool PostgresStorage::SubmitScore(int64_t playerId, const std::string& season, int32_t score) {
    Lease db(*this);
    // `seq` orders equal scores by when they were reached; a tie never replaces the earlier.
    const Result r = db.Exec(
        "INSERT INTO scores (player_id, season, score, reached, seq) VALUES "
        "($1, $2, $3, to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS'), "
        "nextval('scores_reached')) "
        "ON CONFLICT (player_id, season) DO UPDATE SET score = EXCLUDED.score, "
        "reached = EXCLUDED.reached, seq = EXCLUDED.seq WHERE EXCLUDED.score > scores.score "
        "RETURNING id",
        {Int(playerId), Text(season), Int(score)});
    // True for a first score or a better one. With 900 stored, another 900 fails the WHERE and
    // returns no row, while 901 replaces it with a new seq. Skipped updates still use up a
    // sequence number; gaps do no harm, as only the order counts. An unknown player breaks the
    // foreign key and throws.
    return r.Rows() == 1;
}

namespace {

// A batch of submits in one statement, so one round trip and one commit: $1 the tags, $2 their
// keys, $3 their scores, $4 the install keys they carried ('' for none), $5 whether that key is
// checked, $6 whether a stored score keeps its run's row, in the order they came. Each player is
// looked up as FindPlayer does (the exact tag first, then the key), one index probe at a time,
// and its install checked as SubmitScoreAs says. A player with several submits in the batch has
// only the best written (the earliest of equals), as if they had come one after the other; the
// others are not better. `seq` follows that order, and the rows are locked by player, so that
// batches committing at once never wait on each other in a circle. One row per submit, in
// order: the verdict on its player ('ok', 'unknown', 'unbound', 'other'), the season, whether
// it was stored, the player, whether its run's row was kept.
constexpr const char* kSubmitBatchHead =
    "WITH input AS (SELECT * FROM unnest($1::text[], $2::text[], $3::bigint[], $4::text[], "
    "    $5::boolean[], $6::boolean[]) "
    "    WITH ORDINALITY AS i (tag, tag_key, score, install_key, checked, keep_run, n)), "
    "current AS (SELECT coalesce((SELECT convert_from(value, 'UTF8') FROM settings "
    "                             WHERE key = 'current_season'), 'none') AS season), "
    "looked AS (SELECT input.*, "
    "                  coalesce((SELECT id FROM players WHERE players.tag = input.tag), "
    "                           (SELECT id FROM players WHERE players.tag_key = input.tag_key)) "
    "                  AS player_id "
    "           FROM input), "
    "found AS (SELECT looked.*, CASE "
    "              WHEN players.id IS NULL THEN 'unknown' "
    "              WHEN NOT looked.checked THEN 'ok' "
    "              WHEN players.key_hash IS NULL THEN "
    "                  CASE WHEN looked.install_key = '' THEN 'ok' ELSE 'unbound' END "
    "              WHEN looked.install_key <> '' AND sha256(players.key_salt || "
    "                   convert_to(looked.install_key, 'UTF8')) = players.key_hash THEN 'ok' "
    "              ELSE 'other' END AS verdict "
    "          FROM looked LEFT JOIN players ON players.id = looked.player_id), "
    "best AS (SELECT DISTINCT ON (player_id) player_id, n, score FROM found "
    "         WHERE verdict = 'ok' ORDER BY player_id, score DESC, n), "
    "ordered AS (SELECT best.player_id, best.score, nextval('scores_reached') AS seq "
    "            FROM best, current WHERE current.season <> 'none' ORDER BY best.n), "
    "written AS (INSERT INTO scores (player_id, season, score, reached, seq) "
    "    SELECT ordered.player_id, current.season, ordered.score, "
    "           to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS'), ordered.seq "
    "    FROM ordered, current ORDER BY ordered.player_id "
    "    ON CONFLICT (player_id, season) DO UPDATE SET score = EXCLUDED.score, "
    "    reached = EXCLUDED.reached, seq = EXCLUDED.seq WHERE EXCLUDED.score > scores.score "
    "    RETURNING player_id), "
    "kept AS (";
constexpr const char* kSubmitBatchTail =
    "    (SELECT written.player_id, found.tag, current.season, found.score, true AS ranked "
    "     FROM written JOIN best ON best.player_id = written.player_id "
    "     JOIN found ON found.n = best.n CROSS JOIN current "
    "     WHERE found.keep_run ORDER BY written.player_id) AS u "
    "    RETURNING player_id) "
    "SELECT found.verdict, current.season, "
    "       coalesce(written.player_id IS NOT NULL AND best.n = found.n, false), "
    "       coalesce(found.player_id, 0), "
    "       coalesce(kept.player_id IS NOT NULL AND best.n = found.n, false) "
    "FROM found CROSS JOIN current "
    "LEFT JOIN best ON best.player_id = found.player_id "
    "LEFT JOIN written ON written.player_id = found.player_id "
    "LEFT JOIN kept ON kept.player_id = found.player_id "
    "ORDER BY found.n";
const std::string kSubmitBatch =
    std::string(kSubmitBatchHead) + kPostgresKeepPlainRuns + kSubmitBatchTail;

constexpr Oid kTextArrayOid = 1009;
constexpr Oid kInt8ArrayOid = 1016;
constexpr Oid kBoolArrayOid = 1000;
constexpr Oid kBoolOid = 16;

// A one-dimensional array without nulls in PostgreSQL's binary form.
class ArrayParam {
public:
    ArrayParam(Oid arrayType, Oid elementType, size_t count) : m_type(arrayType) {
        for (uint32_t word :
             {1u, 0u, static_cast<uint32_t>(elementType), static_cast<uint32_t>(count), 1u}) {
            Word(word);
        }
    }
    void Add(const std::string& element) {
        Word(static_cast<uint32_t>(element.size()));
        m_bytes += element;
    }
    Param Done() && { return {std::move(m_bytes), m_type}; }

private:
    void Word(uint32_t word) {
        for (int shift = 24; shift >= 0; shift -= 8) m_bytes += static_cast<char>(word >> shift);
    }
    Oid m_type;
    std::string m_bytes;
};

}  // namespace

// A submit waiting in the queue; its writer sleeps until `done`.
struct PostgresStorage::Submit {
    Submit(const ScoreSubmit& s, bool checked) : submit(s), checkInstall(checked) {}
    const ScoreSubmit& submit;
    bool checkInstall;  // false: SubmitScoreByTag, which asks no install
    ScoreOutcome outcome;
    std::exception_ptr error;
    bool done = false;
    std::condition_variable finished;

    // Its row of the batch's answer.
    void Take(const Result& r, int row) {
        if (r.Rows() <= row) return;
        const std::string verdict = r.Text(row, 0);
        if (verdict == "unknown") return;
        outcome.playerId = r.Int(row, 3);
        if (verdict == "unbound" || verdict == "other") {
            outcome.result = verdict == "unbound" ? ScoreWrite::Unbound : ScoreWrite::OtherInstall;
            return;
        }
        outcome.season = r.Text(row, 1);
        outcome.result = outcome.season == "none" ? ScoreWrite::NoSeason
                         : r.Int(row, 2) != 0     ? ScoreWrite::Stored
                                                  : ScoreWrite::NotBetter;
        outcome.runKept = r.Int(row, 4) != 0;
    }
};

ScoreOutcome PostgresStorage::SubmitScoreByTag(const std::string& tag, const std::string& tagKey,
                                               int32_t score) {
    return Queue(ScoreSubmit{tag, tagKey, score, std::nullopt, false}, false);
}

ScoreOutcome PostgresStorage::SubmitScoreAs(const ScoreSubmit& submit) {
    return Queue(submit, true);
}

ScoreOutcome PostgresStorage::Queue(const ScoreSubmit& submit, bool checkInstall) {
    // No tag holds a NUL (the filter refuses control characters), and PostgreSQL text cannot.
    const auto hasNul = [](const std::string& text) {
        return text.find('\0') != std::string::npos;
    };
    if (hasNul(submit.tag) || hasNul(submit.tagKey) ||
        (submit.installKey && hasNul(*submit.installKey))) {
        return {};
    }
    Submit queued(submit, checkInstall);
    std::unique_lock lock(m_queueMutex);
    m_queue.push_back(&queued);
    // Fewer commits at once take more submits each: past a few, a commit mostly waits for the
    // server's CPU. One that ends takes what queued meanwhile.
    if (m_committing < m_awake) m_queued.notify_one();
    queued.finished.wait(lock, [&] { return queued.done; });
    if (queued.error) std::rethrow_exception(queued.error);
    return queued.outcome;
}

void PostgresStorage::Commit() {
    std::unique_lock lock(m_queueMutex);
    for (;;) {
        m_queued.wait(lock, [&] { return !m_queue.empty() || m_closing; });
        if (m_queue.empty()) return;
        const auto n = static_cast<std::ptrdiff_t>(std::min(m_queue.size(), kBatchLimit));
        std::vector<Submit*> batch(m_queue.begin(), m_queue.begin() + n);
        m_queue.erase(m_queue.begin(), m_queue.begin() + n);
        ++m_committing;
        // What is left goes to another committer at once rather than after this commit.
        if (!m_queue.empty()) m_queued.notify_one();
        lock.unlock();
        RunBatch(batch);
        lock.lock();
        --m_committing;
        for (Submit* submit : batch) {
            submit->done = true;
            submit->finished.notify_one();
        }
    }
}

// The batch in one statement, answered once it is committed. When it fails (nothing of it is
// then stored), each submit runs again alone, so that only one that fails by itself gets an error.
void PostgresStorage::RunBatch(std::vector<Submit*>& batch) {
    const auto exec = [](Lease& db, const std::vector<Submit*>& submits) {
        ArrayParam tags(kTextArrayOid, kTextOid, submits.size());
        ArrayParam keys(kTextArrayOid, kTextOid, submits.size());
        ArrayParam scores(kInt8ArrayOid, kInt8Oid, submits.size());
        ArrayParam installs(kTextArrayOid, kTextOid, submits.size());
        ArrayParam checked(kBoolArrayOid, kBoolOid, submits.size());
        ArrayParam keepRuns(kBoolArrayOid, kBoolOid, submits.size());
        for (const Submit* each : submits) {
            const ScoreSubmit& s = each->submit;
            tags.Add(s.tag);
            keys.Add(s.tagKey);
            scores.Add(Int(s.score).bytes);
            installs.Add(s.installKey.value_or(""));
            checked.Add(std::string(1, each->checkInstall ? '\1' : '\0'));
            keepRuns.Add(std::string(1, s.keepRun ? '\1' : '\0'));
        }
        return db.Exec(
            kSubmitBatch.c_str(),
            {std::move(tags).Done(), std::move(keys).Done(), std::move(scores).Done(),
             std::move(installs).Done(), std::move(checked).Done(), std::move(keepRuns).Done()});
    };
    // Committed: a reply that does not fit is no reason to run the submits again.
    const auto take = [](const Result& r, const std::vector<Submit*>& submits) {
        if (r.Rows() != static_cast<int>(submits.size())) {
            throw StorageError("postgresql: a batch of submits came back with other rows");
        }
        for (size_t i = 0; i < submits.size(); ++i) submits[i]->Take(r, static_cast<int>(i));
    };
    try {
        Lease db(*this);
        if (batch.size() > 1) {
            std::optional<Result> r;
            try {
                r.emplace(exec(db, batch));
            } catch (const StorageError&) {
            }
            if (r) return take(*r, batch);
        }
        for (Submit* submit : batch) {
            try {
                take(exec(db, {submit}), {submit});
            } catch (...) {
                submit->error = std::current_exception();
            }
        }
    } catch (...) {
        for (Submit* submit : batch) submit->error = std::current_exception();
    }
}

std::vector<RankingEntry> PostgresStorage::Ranking(const std::string& season, int limit) {
    Lease db(*this);
    const Result r = db.Exec(
        "SELECT scores.id, scores.score, players.tag, scores.reached, scores.verified FROM scores "
        "JOIN players ON players.id = scores.player_id WHERE scores.season = $1 "
        "ORDER BY scores.score DESC, scores.seq ASC LIMIT $2",
        {Text(season), Int(limit)});
    std::vector<RankingEntry> rows;
    rows.reserve(static_cast<size_t>(r.Rows()));
    for (int i = 0; i < r.Rows(); ++i) {
        rows.push_back({r.Int(i, 0), static_cast<int32_t>(r.Int(i, 1)), r.Text(i, 2), r.Text(i, 3),
                        r.Int(i, 4) != 0});
    }
    return rows;
}

std::vector<PlacedEntry> PostgresStorage::FindInRanking(const std::string& season,
                                                        const std::string& keyPart, int limit) {
    Lease db(*this);
    // The places come from the whole season in the ranking's order, then the rows are picked.
    const Result r = db.Exec(
        "SELECT place, id, score, tag, reached, verified FROM ("
        "  SELECT row_number() OVER (ORDER BY scores.score DESC, scores.seq ASC) AS place,"
        "    scores.id, scores.score, players.tag, players.tag_key, scores.reached,"
        "    scores.verified"
        "  FROM scores JOIN players ON players.id = scores.player_id"
        "  WHERE scores.season = $1) AS ranked "
        "WHERE strpos(tag_key, $2) > 0 ORDER BY place LIMIT $3",
        {Text(season), Text(keyPart), Int(limit)});
    std::vector<PlacedEntry> rows;
    rows.reserve(static_cast<size_t>(r.Rows()));
    for (int i = 0; i < r.Rows(); ++i) {
        rows.push_back({r.Int(i, 0),
                        {r.Int(i, 1), static_cast<int32_t>(r.Int(i, 2)), r.Text(i, 3), r.Text(i, 4),
                         r.Int(i, 5) != 0}});
    }
    return rows;
}

std::vector<std::string> PostgresStorage::ScoredSeasons(int limit) {
    Lease db(*this);
    // Each step seeks the next name in the ranking index, so the work is per season, not per row.
    const Result r = db.Exec(
        "WITH RECURSIVE seasons (name, n) AS ("
        "  SELECT (SELECT min(season) FROM scores), 1"
        "  UNION ALL"
        "  SELECT (SELECT min(season) FROM scores WHERE season > seasons.name), n + 1"
        "  FROM seasons WHERE seasons.name IS NOT NULL AND n < $1) "
        "SELECT name FROM seasons WHERE name IS NOT NULL",
        {Int(limit)});
    std::vector<std::string> seasons;
    for (int i = 0; i < r.Rows(); ++i) seasons.push_back(r.Text(i, 0));
    return seasons;
}

bool PostgresStorage::AddVibration(const VibrationRow& row, const VibrationCaps& caps,
                                   const std::string& dayStart) {
    const auto bytes = static_cast<int64_t>(row.duration.size() + row.isVibration.size() +
                                            row.action.size() + row.user.size() + row.date.size());
    Lease db(*this);
    db.Exec("BEGIN");
    try {
        db.Exec("SELECT pg_advisory_xact_lock($1)", {Int(kVibrationLock)});
        // A statement after the lock: its snapshot holds every row committed before.
        const Result r = db.Exec(
            "INSERT INTO vibrations (duration, is_vibration, action, \"user\", date, bytes) "
            "SELECT $1, $2, $3, $4, $5, $6 "
            "WHERE (SELECT count(*) < $7 AND coalesce(sum(bytes), 0) + $6 <= $8 "
            "       FROM vibrations) "
            "  AND (SELECT count(*) < $9 AND coalesce(sum(bytes), 0) + $6 <= $10 "
            "       FROM vibrations WHERE received >= $11)",
            {Bytes(row.duration), Bytes(row.isVibration), Bytes(row.action), Bytes(row.user),
             Bytes(row.date), Int(bytes), Int(caps.totalRows), Int(caps.totalBytes),
             Int(caps.dayRows), Int(caps.dayBytes), Text(dayStart)});
        db.Exec("COMMIT");
        return r.Changed() == 1;
    } catch (...) {
        db.Rollback();
        throw;
    }
}

int64_t PostgresStorage::RemoveVibrations(const std::string& before) {
    Lease db(*this);
    if (before.empty()) return db.Exec("DELETE FROM vibrations").Changed();
    return db.Exec("DELETE FROM vibrations WHERE received < $1", {Text(before)}).Changed();
}

std::vector<VibrationRow> PostgresStorage::Vibrations() {
    Lease db(*this);
    const Result r = db.Exec(
        "SELECT id, received, duration, is_vibration, action, \"user\", date FROM vibrations "
        "ORDER BY id");
    std::vector<VibrationRow> rows;
    for (int i = 0; i < r.Rows(); ++i) {
        // The SELECT lists its columns in the order of this initializer; change both together.
        rows.push_back({r.Int(i, 0), r.Text(i, 1), r.Text(i, 2), r.Text(i, 3), r.Text(i, 4),
                        r.Text(i, 5), r.Text(i, 6)});
    }
    return rows;
}

}  // namespace tsubaro::service
