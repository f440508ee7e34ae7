#include "service/TagCheck.h"

#include "online/tags/TagFilter.h"

namespace tsubaro::service {

namespace {

using Velmora::Tsubaro::TagFilter;
using Velmora::Tsubaro::TagVerdict;

std::string Reason(const Velmora::Tsubaro::TagCheck& check) {
    switch (check.verdict) {
        case TagVerdict::Empty:
            return "empty tag";
        case TagVerdict::ForbiddenCharacter:
            return "a character outside the tag alphabet";
        case TagVerdict::ReservedName:
            return "reserved name";
        case TagVerdict::OffensiveWord:
            return "offensive word";
        case TagVerdict::Accepted:
            break;
    }
    return "";
}

// The game's own filter, character check included: the tag dialog runs it before every
// registration, and only its alphabet keeps ";" and quotes out of the ranking reply's rows.
std::optional<TagRefusal> GameTagFilter(std::string_view tag) {
    const auto check = TagFilter::Standard().Check(tag, TagFilter::Characters::Checked);
    if (check.accepted()) return std::nullopt;
    return TagRefusal{Reason(check)};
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
