// The tests never read or write a real player's folder: a player's edited schedule there
// would change what every duel test plays.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/DataFolders.h"

namespace {
const bool kOwnPlayerFolder = [] {
    engine::UsePlayerFolder((std::filesystem::temp_directory_path() /
                             ("tsubaro-test-player-" + std::to_string(::getpid())))
                                .string());
    return true;
}();
}  // namespace
