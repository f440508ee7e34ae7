/*
 * Gives callers an owned RunStore for a file, without exposing its concrete class.
 */
#pragma once

#include <filesystem>
#include <memory>

#include "service/RunStore.h"

namespace tsubaro::service {

std::unique_ptr<RunStore> MakeSqliteRunStore(const std::filesystem::path& file);

}  // namespace tsubaro::service
