#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "service/Storage.h"

struct pg_conn;

namespace tsubaro::service {

// PostgreSQL through libpq, for several service processes on one database. Each call borrows a
// connection from a small pool, so the server's threads query in parallel. A commit returns
// once the server has it on disk (synchronous_commit as the server sets it, on by default).
// Score submits share commits: a submit queues and waits; a few committer threads each take what
// has queued and send it as one pipeline, one round trip and one transaction, and answer each
// submit once that transaction is committed.
class PostgresStorage final : public Storage {
public:
    // `conninfo`: a "postgresql://" address or libpq key=value settings. Never logged: it may
    // hold a password.
    explicit PostgresStorage(std::string conninfo, size_t connections = 8);
    ~PostgresStorage() override;
    PostgresStorage(const PostgresStorage&) = delete;
    PostgresStorage& operator=(const PostgresStorage&) = delete;

    int SchemaVersion() override;

    std::optional<std::string> GetValue(const std::string& key) override;
    void SetValue(const std::string& key, const std::string& value) override;
    void EraseValue(const std::string& key) override;

    std::optional<Player> FindPlayer(const std::string& tag, const std::string& tagKey) override;
    using Storage::AddPlayer;
    TagWrite AddPlayer(const std::string& tag, const std::string& tagKey,
                       const std::optional<KeyHash>& installKey) override;
    TagWrite RenamePlayer(int64_t playerId, const std::string& tag,
                          const std::string& tagKey) override;
    bool RemovePlayer(int64_t playerId) override;
    std::optional<KeyHash> BindInstallKey(int64_t playerId, const KeyHash& installKey) override;
    bool ReleaseInstallKey(int64_t playerId) override;

    bool SubmitScore(int64_t playerId, const std::string& season, int32_t score) override;
    ScoreOutcome SubmitScoreByTag(const std::string& tag, const std::string& tagKey,
                                  int32_t score) override;
    ScoreOutcome SubmitScoreAs(const ScoreSubmit& submit) override;
    std::vector<RankingEntry> Ranking(const std::string& season, int limit) override;
    std::vector<PlacedEntry> FindInRanking(const std::string& season, const std::string& keyPart,
                                           int limit) override;
    std::vector<std::string> ScoredSeasons(int limit) override;

    bool AddVibration(const VibrationRow& row, const VibrationCaps& caps,
                      const std::string& dayStart) override;
    int64_t RemoveVibrations(const std::string& before) override;
    std::vector<VibrationRow> Vibrations() override;

private:
    class Connection;
    class Lease;
    class Result;
    struct Submit;

    pg_conn* Open();
    void Migrate();
    ScoreOutcome Queue(const ScoreSubmit& submit, bool checkInstall);
    void Commit();  // a committer thread
    void RunBatch(std::vector<Submit*>& batch);

    std::string m_conninfo;
    size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_returned;
    std::vector<pg_conn*> m_idle;
    size_t m_open = 0;
    // Each open connection's prepared statements: their names by SQL text. An entry is used only
    // by whoever holds the connection.
    std::unordered_map<pg_conn*, std::unordered_map<std::string, std::string>> m_prepared;

    // The submits waiting for a committer, and the committers (each with a pooled connection
    // while it commits).
    std::mutex m_queueMutex;
    std::condition_variable m_queued;
    std::deque<Submit*> m_queue;
    bool m_closing = false;
    size_t m_committing = 0;  // committers with a batch in hand
    size_t m_awake = 1;       // a submit wakes a committer only while fewer commit
    std::vector<std::thread> m_committers;
};

}  // namespace tsubaro::service
