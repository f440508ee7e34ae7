#pragma once

#include <filesystem>
#include <mutex>

#include "service/Storage.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tsubaro::service {

// One SQLite file in WAL mode with full sync: a commit is on disk before it returns. One
// connection; writers queue on its lock, which SQLite would impose anyway.
class SqliteStorage final : public Storage {
public:
    explicit SqliteStorage(const std::filesystem::path& file);
    ~SqliteStorage() override;
    SqliteStorage(const SqliteStorage&) = delete;
    SqliteStorage& operator=(const SqliteStorage&) = delete;

    int SchemaVersion() override;

    std::optional<std::string> GetValue(const std::string& key) override;
    void SetValue(const std::string& key, const std::string& value) override;
    void EraseValue(const std::string& key) override;

    std::optional<Player> FindPlayer(const std::string& tagKey) override;
    TagWrite AddPlayer(const std::string& tag, const std::string& tagKey) override;
    TagWrite RenamePlayer(int64_t playerId, const std::string& tag,
                          const std::string& tagKey) override;
    bool RemovePlayer(int64_t playerId) override;

    bool SubmitScore(int64_t playerId, const std::string& season, int32_t score) override;
    std::vector<RankingEntry> Ranking(const std::string& season, int limit) override;

    void AddVibration(const VibrationRow& row) override;
    std::vector<VibrationRow> Vibrations() override;

private:
    class Statement;

    void Exec(const char* sql);
    void Migrate();

    std::mutex m_mutex;
    sqlite3* m_db = nullptr;
};

}  // namespace tsubaro::service
