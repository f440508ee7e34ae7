#include "service/OpenStorage.h"

#include <sys/stat.h>

#include "service/PostgresStorage.h"
#include "service/SqliteStorage.h"

namespace tsubaro::service {

bool IsPostgresAddress(const std::string& database) {
    // Searching backwards from position 0 can match only a prefix; case matters.
    return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

std::unique_ptr<Storage> OpenStorage(const std::string& database,
                                     const std::filesystem::path& defaultFile, size_t pool) {
    if (database.empty()) {
        // Files made before the service set its umask may be readable by all, and SQLite gives
        // the -wal and -shm files the database's mode.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            ::chmod((defaultFile.string() + suffix).c_str(), 0600);
        }
        return std::make_unique<SqliteStorage>(defaultFile, pool);
    }
    if (IsPostgresAddress(database)) return std::make_unique<PostgresStorage>(database, pool);
    return std::make_unique<SqliteStorage>(database, pool);
}

}  // namespace tsubaro::service
