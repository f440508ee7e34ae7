#include "service/TagCheck.h"

namespace tsubaro::service {

namespace {

// The game's own filter (alphabet, reserved name, word lists). It refuses nothing yet; the shared
// filter unit replaces this body.
std::optional<TagRefusal> GameTagFilter(std::string_view) {
    return std::nullopt;
}

}  // namespace

std::optional<TagRefusal> CheckTag(std::string_view tag) {
    if (tag.empty()) return TagRefusal{"empty tag"};
    if (tag.size() > kMaxTagBytes) return TagRefusal{"tag too long"};
    for (unsigned char c : tag) {
        // ";" separates the ranking rows: a tag holding one would break every board.
        if (c == ';') return TagRefusal{"tag holds a semicolon"};
        if (c < 0x20 || c == 0x7F) return TagRefusal{"tag holds a control character"};
    }
    return GameTagFilter(tag);
}

}  // namespace tsubaro::service
