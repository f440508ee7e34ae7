#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tsubaro::service {

// The canonical form under which tags are unique: ICU's NFKC_Casefold of the UTF-8 tag, so that
// "Wolf" and "wolf", or "Wolfª" and "Wolfa", are one tag. Empty for text that is not UTF-8.
std::optional<std::string> TagKey(std::string_view tag);

}  // namespace tsubaro::service
