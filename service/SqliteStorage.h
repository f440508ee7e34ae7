#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <vector>

#include "service/Storage.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tsubaro::service {

// One SQLite file in WAL mode with full sync: a write returns only once its commit is on disk.
// Writes share commits: the writers that arrive while one commit syncs go into the next one
// together, so a sync carries many submits. Reads use connections of their own, which see only
// committed rows and never wait for a sync.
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
    TagWrite AddPlayer(const std::string& tag, const std::string& tagKey) override;
    TagWrite RenamePlayer(int64_t playerId, const std::string& tag,
                          const std::string& tagKey) override;
    bool RemovePlayer(int64_t playerId) override;

    bool SubmitScore(int64_t playerId, const std::string& season, int32_t score) override;
    std::vector<RankingEntry> Ranking(const std::string& season, int limit) override;

    bool AddVibration(const VibrationRow& row, const VibrationCaps& caps,
                      const std::string& dayStart) override;
    int64_t RemoveVibrations(const std::string& before) override;
    std::vector<VibrationRow> Vibrations() override;

private:
    class Statement;
    class Reader;

    sqlite3* Open() const;
    static void Exec(sqlite3* db, const char* sql);
    void Migrate();
    void RekeyPlayers();  // inside the migration's transaction
    // Runs `write` on the writer connection inside the shared transaction and returns its
    // result once that transaction is committed.
    template <typename Write>
    auto Grouped(Write&& write);

    std::filesystem::path m_file;
    bool m_inMemory = false;
    size_t m_readerCapacity = 0;

    // The writer connection and its shared transaction.
    std::mutex m_mutex;
    std::condition_variable m_committed;
    std::atomic<int> m_arriving{0};
    bool m_open = false;        // a shared transaction is open
    bool m_committing = false;  // a writer is committing it
    uint64_t m_batch = 1;       // the number of the open (or next) transaction
    uint64_t m_done = 0;        // the last transaction finished, committed or failed
    uint64_t m_failed = 0;      // the last transaction that failed
    sqlite3* m_db = nullptr;

    std::mutex m_readerMutex;
    std::condition_variable m_readerReturned;
    std::vector<sqlite3*> m_idleReaders;
    size_t m_openReaders = 0;
};

}  // namespace tsubaro::service
