#pragma once
// The tables of run tickets and uploaded runs, and the verified mark of a ranked score: one
// migration of each storage's schema. Times are Unix milliseconds of the database's clock.

namespace tsubaro::service {

inline constexpr const char* kSqliteRunSchema = R"sql(
ALTER TABLE scores ADD COLUMN verified INTEGER NOT NULL DEFAULT 0;
CREATE TABLE run_tickets (
    ticket TEXT PRIMARY KEY,
    player_id INTEGER NOT NULL REFERENCES players (id) ON DELETE CASCADE,
    issued_ms INTEGER NOT NULL
);
CREATE INDEX run_tickets_player ON run_tickets (player_id, issued_ms);
CREATE INDEX run_tickets_issued ON run_tickets (issued_ms);
CREATE TABLE runs (
    id INTEGER PRIMARY KEY,
    player_id INTEGER NOT NULL REFERENCES players (id) ON DELETE CASCADE,
    tag TEXT NOT NULL,
    season TEXT NOT NULL,
    score INTEGER NOT NULL,
    ticket TEXT NOT NULL,
    ticket_issued_ms INTEGER,
    uploaded_ms INTEGER NOT NULL,
    recording BLOB,
    digest BLOB UNIQUE,
    state TEXT NOT NULL,
    ranked_at_upload INTEGER NOT NULL DEFAULT 0,
    lease_until_ms INTEGER NOT NULL DEFAULT 0,
    finished_ms INTEGER,
    attempts INTEGER NOT NULL DEFAULT 0,
    reason TEXT NOT NULL DEFAULT '',
    flagged TEXT NOT NULL DEFAULT '',
    replay TEXT NOT NULL DEFAULT ''
);
CREATE INDEX runs_waiting ON runs (id) WHERE state IN ('queued', 'running');
)sql";

inline constexpr const char* kPostgresRunSchema = R"sql(
ALTER TABLE scores ADD COLUMN verified BOOLEAN NOT NULL DEFAULT false;
CREATE TABLE run_tickets (
    ticket TEXT PRIMARY KEY,
    player_id BIGINT NOT NULL REFERENCES players (id) ON DELETE CASCADE,
    issued_ms BIGINT NOT NULL
);
CREATE INDEX run_tickets_player ON run_tickets (player_id, issued_ms);
CREATE INDEX run_tickets_issued ON run_tickets (issued_ms);
CREATE TABLE runs (
    id BIGSERIAL PRIMARY KEY,
    player_id BIGINT NOT NULL REFERENCES players (id) ON DELETE CASCADE,
    tag TEXT NOT NULL,
    season TEXT NOT NULL,
    score INTEGER NOT NULL,
    ticket TEXT NOT NULL,
    ticket_issued_ms BIGINT,
    uploaded_ms BIGINT NOT NULL,
    recording BYTEA,
    digest BYTEA UNIQUE,
    state TEXT NOT NULL,
    ranked_at_upload BOOLEAN NOT NULL DEFAULT false,
    lease_until_ms BIGINT NOT NULL DEFAULT 0,
    finished_ms BIGINT,
    attempts INTEGER NOT NULL DEFAULT 0,
    reason TEXT NOT NULL DEFAULT '',
    flagged TEXT NOT NULL DEFAULT '',
    replay TEXT NOT NULL DEFAULT ''
);
CREATE INDEX runs_waiting ON runs (id) WHERE state IN ('queued', 'running');
)sql";

// Keeps an upload as it came, with neither ticket nor recording: never replayed. Bound ?1 the
// player, ?2 its tag, ?3 the season, ?4 the score, ?5 whether it counted at upload. The run queue
// keeps such a row so, and so does a score's commit that keeps its run's row along.
inline constexpr const char* kSqliteKeepPlainRun =
    "INSERT INTO runs (player_id, tag, season, score, ticket, uploaded_ms, state, "
    "ranked_at_upload, reason) "
    "VALUES (?1, ?2, ?3, ?4, '', CAST((julianday('now') - 2440587.5) * 86400000.0 AS INTEGER), "
    "'unverified', ?5, 'no recording came with it')";

// Keeps uploads as they came, with neither ticket nor recording: never replayed. Followed by
// a source of rows (player_id, tag, season, score, ranked). The run queue keeps them so, and so
// does a score's commit that keeps its run's row along.
inline constexpr const char* kPostgresKeepPlainRuns =
    "INSERT INTO runs (player_id, tag, season, score, ticket, uploaded_ms, state, "
    "ranked_at_upload, reason) "
    "SELECT player_id, tag, season, score, '', "
    "(extract(epoch FROM clock_timestamp()) * 1000)::bigint, 'unverified', ranked, "
    "'no recording came with it' FROM ";

}  // namespace tsubaro::service
