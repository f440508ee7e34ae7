#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tsubaro::service {

// Why the game would not show `bytes` as the season image, or nothing when it would: a JPEG
// that states a size of at most `maxSide` pixels a side and decodes whole, without the
// decoder's warnings of damaged data.
std::optional<std::string> JpegRefusal(std::string_view bytes, int maxSide);

}  // namespace tsubaro::service
