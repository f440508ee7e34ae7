#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tsubaro::service {

// Why a tag is refused, for the reply and the log.
struct TagRefusal {
    std::string reason;
};

// The game's tag filter, run on every registration, rename and suggestion. The shared filter
// unit plugs in here; until then only the rules that keep the ranking reply readable apply.
std::optional<TagRefusal> CheckTag(std::string_view tag);

// Longest tag in UTF-8 bytes.
inline constexpr size_t kMaxTagBytes = 128;

}  // namespace tsubaro::service
