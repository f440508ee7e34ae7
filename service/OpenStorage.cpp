/*
 * Chooses the storage behind a database setting: empty is tested first, then a PostgreSQL prefix,
 * and what is left is taken as a SQLite path.
 */
#include "service/OpenStorage.h"

#include "service/PostgresStorage.h"
#include "service/SqliteStorage.h"

namespace tsubaro::service {

bool IsPostgresAddress(const std::string& database) {
    // Searching backwards from position 0 can match only a prefix; case matters.
    return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

std::unique_ptr<Storage> OpenStorage(const std::string& database,
                                     const std::filesystem::path& defaultFile) {
    if (database.empty()) return std::make_unique<SqliteStorage>(defaultFile);
    if (IsPostgresAddress(database)) return std::make_unique<PostgresStorage>(database);
    return std::make_unique<SqliteStorage>(database);
}

}  // namespace tsubaro::service
