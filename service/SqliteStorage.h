#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "service/Storage.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tsubaro::service {

// The service's connections to one file (the storage's and the run queue's) wait for each
// other's write transactions for up to 10 s, in steps of a tenth of a millisecond: a commit takes
// well under a millisecond, and SQLite's own steps start at one and grow to a hundred.
void WaitForOtherWriters(sqlite3* db);

// One SQLite file in WAL mode with full sync: a write returns only once its commit is on disk.
// Writes share commits: a writer queues its write and waits; one committer thread runs all the
// writes queued in one transaction, syncs, then answers each with its own outcome, so the writes
// that arrive while one commit syncs go into the next together. Reads use connections of their
// own, which see only committed rows and never wait for a sync.
class SqliteStorage final : public Storage {
public:
    // ":memory:" keeps one connection for everything.
    explicit SqliteStorage(const std::filesystem::path& file, size_t readers = 8);
    ~SqliteStorage() override;
    SqliteStorage(const SqliteStorage&) = delete;
    SqliteStorage& operator=(const SqliteStorage&) = delete;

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
    // All in the score's commit: the look-up, the install's check and the run's row it keeps.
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
    class Statement;
    class Reader;
    // A connection's statements, prepared once, by their SQL text.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    using Statements = std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>>;
    struct Connection {
        sqlite3* db = nullptr;
        Statements statements;
    };
    static void Close(sqlite3* db, Statements& statements);

    sqlite3* Open() const;
    static void Exec(sqlite3* db, const char* sql);
    void Migrate();
    void RekeyPlayers();  // inside the migration's transaction
    // Runs `write` on the writer connection inside the shared transaction and returns its
    // result once that transaction is committed.
    template <typename Write>
    auto Grouped(Write&& write);
    // A submit's steps inside the shared transaction; the upsert alone.
    ScoreOutcome WriteScore(const ScoreSubmit& submit, bool checkInstall);
    ScoreWrite Upsert(int64_t playerId, const std::string& season, int32_t score);
    struct Queued;
    void Commit();  // the committer thread
    void RunBatch(std::vector<Queued*>& batch);

    std::filesystem::path m_file;
    bool m_inMemory = false;
    size_t m_readerCapacity = 0;

    // The writer connection, its queue of writes and the thread that commits them.
    std::mutex m_mutex;
    std::condition_variable m_queued;     // a write came, or the storage closes
    std::condition_variable m_committed;  // a batch finished
    std::deque<Queued*> m_queue;
    bool m_open = false;  // the committer is running a batch
    bool m_closing = false;
    sqlite3* m_db = nullptr;
    Statements m_writerStatements;  // the committer's alone (or a reader's of a database in memory)
    std::thread m_committer;

    std::mutex m_readerMutex;
    std::condition_variable m_readerReturned;
    std::vector<Connection> m_idleReaders;
    size_t m_openReaders = 0;
};

}  // namespace tsubaro::service
