#pragma once

#include <functional>
#include <optional>
#include <random>
#include <string>

namespace tsubaro::service {

// An adjective and a noun of the game's allowed words and a number, e.g. "SilentCrane42":
// it passes the game's filter and reads like a name. `isFree` says whether a tag is unused.
std::optional<std::string> SuggestTag(std::mt19937_64& random,
                                      const std::function<bool(const std::string&)>& isFree);

}  // namespace tsubaro::service
