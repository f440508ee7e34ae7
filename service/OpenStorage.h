#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "service/Storage.h"

namespace tsubaro::service {

// Empty: the SQLite file `defaultFile`. "postgresql://..." or "postgres://...": that PostgreSQL
// database. Anything else: a SQLite file at that path. `pool`: the connections the database is
// used through at once (PostgreSQL's, or SQLite's readers).
std::unique_ptr<Storage> OpenStorage(const std::string& database,
                                     const std::filesystem::path& defaultFile, size_t pool = 8);

bool IsPostgresAddress(const std::string& database);

}  // namespace tsubaro::service
