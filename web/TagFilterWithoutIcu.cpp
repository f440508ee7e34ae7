// The tag filter of the browser build while it carries no ICU: the rules that need no case or
// accent folding, in the same order. The offensive-word rule is left to the service, which
// checks every tag it is sent.
#include <cstdint>
#include <string>

#include "online/tags/TagFilter.h"

namespace Velmora::Tsubaro {

namespace {

// UTF-16 units of a UTF-8 tag; false on invalid UTF-8 (which counts as outside the alphabet).
bool ToUtf16(std::string_view in, std::u16string& out) {
    for (std::size_t i = 0; i < in.size();) {
        const auto b = static_cast<unsigned char>(in[i]);
        const int n = b < 0x80         ? 1
                      : (b >> 5) == 6  ? 2
                      : (b >> 4) == 14 ? 3
                      : (b >> 3) == 30 ? 4
                                       : 0;
        if (n == 0 || i + n > in.size()) return false;
        std::uint32_t c = n == 1 ? b : b & (0x7f >> n);
        for (int k = 1; k < n; ++k) {
            const auto m = static_cast<unsigned char>(in[i + k]);
            if ((m >> 6) != 2) return false;
            c = (c << 6) | (m & 0x3f);
        }
        constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kLeast[n] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return false;
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xd800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xdc00 + ((c - 0x10000) & 0x3ff));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string_view TagVerdictMessage(TagVerdict verdict) {
    switch (verdict) {
        case TagVerdict::Accepted:
            return "";
        case TagVerdict::Empty:
            return "Player tag cannot be empty";
        case TagVerdict::ForbiddenCharacter:
            return "You cannot use this player tag";
        case TagVerdict::ReservedName:
            return "If you want VAQ, download it from Google Play Store!";
        case TagVerdict::OffensiveWord:
            return "You cannot use this player tag";
    }
    return "";
}

TagFilter::TagFilter() = default;
TagFilter::TagFilter(std::span<const std::string_view>, std::span<const std::string>) {}
TagFilter::~TagFilter() = default;

const TagFilter& TagFilter::Standard() {
    static const TagFilter filter;
    return filter;
}

TagCheck TagFilter::Check(std::string_view tag, Characters characters) const {
    if (tag.empty()) return {TagVerdict::Empty, {}};
    std::u16string text;
    const bool valid = ToUtf16(tag, text);
    if (characters == Characters::Checked) {
        if (!valid) return {TagVerdict::ForbiddenCharacter, {}};
        for (char16_t c : text)
            if (ALPHABET.find(c) == std::u16string_view::npos)
                return {TagVerdict::ForbiddenCharacter, {}};
    }
    if (text == u"VAQ" || text == u"vaq" || text == u"Vaq") return {TagVerdict::ReservedName, {}};
    return {TagVerdict::Accepted, {}};
}

}  // namespace Velmora::Tsubaro
