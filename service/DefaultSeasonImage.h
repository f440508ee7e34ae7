#pragma once

#include <string_view>

namespace tsubaro::service {

// The JPEG served as the season's top image until the admin sets another.
std::string_view DefaultSeasonImage();

}  // namespace tsubaro::service
