#pragma once

#include <memory>
#include <string>

#include "service/RunStore.h"

namespace tsubaro::service {

// `conninfo` as PostgresStorage takes it; never logged.
std::unique_ptr<RunStore> MakePostgresRunStore(const std::string& conninfo, size_t connections);

}  // namespace tsubaro::service
