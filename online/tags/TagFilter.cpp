#include "online/tags/TagFilter.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <climits>
#include <stdexcept>
#include <utility>

#include "online/StaticData.h"
#include "online/tags/TagFold.h"

namespace Velmora::Tsubaro {

namespace {

icu::UnicodeString FromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

bool InAlphabet(const icu::UnicodeString& tag) {
    for (std::int32_t i = 0; i < tag.length(); ++i)
        if (TagFilter::ALPHABET.find(tag.charAt(i)) == std::u16string_view::npos) return false;
    return true;
}

bool IsReservedName(const icu::UnicodeString& tag) {
    return tag == icu::UnicodeString(u"VAQ") || tag == icu::UnicodeString(u"vaq") ||
           tag == icu::UnicodeString(u"Vaq");
}

bool KeptInEntries(UChar32 c) {
    return (c >= u'0' && c <= u'9') || c == u'-' || c == u'\'';
}

// Case and accents folded away, compatibility forms read as their letters ("ª" is "a", "ﬁ" is
// "fi"), by the table that every build shares.
bool Fold(const icu::UnicodeString& text, icu::UnicodeString& out) {
    const std::u16string folded =
        FoldTag(std::u16string_view(text.getBuffer(), static_cast<std::size_t>(text.length())));
    out.setTo(folded.data(), static_cast<std::int32_t>(folded.size()));
    return true;
}

// The folded tag with a space at each end and one space for each run of characters that are
// not letters (nor, when keepEntryCharacters, the digits, hyphens and apostrophes that entries
// may hold): the tag's ends and its separators are word boundaries for entries that start or end
// with a space.
icu::UnicodeString Words(const icu::UnicodeString& folded, bool keepEntryCharacters) {
    icu::UnicodeString out(u' ');
    for (std::int32_t i = 0; i < folded.length(); i = folded.moveIndex32(i, 1)) {
        const UChar32 c = folded.char32At(i);
        if (u_isalpha(c) || (keepEntryCharacters && KeptInEntries(c)))
            out.append(c);
        else if (out.charAt(out.length() - 1) != u' ')
            out.append(u' ');
    }
    if (out.charAt(out.length() - 1) != u' ') out.append(u' ');
    return out;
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

TagFilter::TagFilter()
    : TagFilter(StaticData::ALLOWED_WORDS,
                std::span<const std::string>(StaticData::OFFENSIVE_WORDS)) {}

TagFilter::TagFilter(std::span<const std::string_view> allowedWords,
                     std::span<const std::string> offensiveWords) {
    for (std::string_view word : allowedWords) m_allowed.push_back(FromUtf8(word));
    for (const std::string& word : offensiveWords) {
        Entry entry;
        if (!Fold(FromUtf8(word), entry.folded))
            throw std::runtime_error("tag filter: ICU has no normalisation data");
        // An entry of nothing or of spaces only would match every tag.
        if (icu::UnicodeString(entry.folded).trim().isEmpty()) continue;
        for (std::int32_t i = 0; i < entry.folded.length(); ++i)
            if (KeptInEntries(entry.folded.charAt(i))) entry.keepsEntryCharacters = true;
        entry.utf8 = word;
        m_offensive.push_back(std::move(entry));
    }
}

TagFilter::~TagFilter() = default;

const TagFilter& TagFilter::Standard() {
    static const TagFilter filter;
    return filter;
}

TagCheck TagFilter::Check(std::string_view tag, Characters characters) const {
    if (tag.empty()) return {TagVerdict::Empty, {}};
    // ICU counts in 32-bit lengths; nothing that long is a tag.
    if (tag.size() > INT32_MAX / 2) return {TagVerdict::ForbiddenCharacter, {}};
    const icu::UnicodeString text = FromUtf8(tag);
    if (characters == Characters::Checked && !InAlphabet(text))
        return {TagVerdict::ForbiddenCharacter, {}};
    if (IsReservedName(text)) return {TagVerdict::ReservedName, {}};

    for (std::size_t i = 0; i < m_allowed.size(); ++i)
        if (text.indexOf(m_allowed[i]) >= 0) {
            std::string word;
            m_allowed[i].toUTF8String(word);
            return {TagVerdict::Accepted, word};
        }

    icu::UnicodeString folded;
    // A tag that cannot be folded is refused rather than let through unchecked.
    if (!Fold(text, folded))
        return {TagVerdict::OffensiveWord, m_offensive.empty() ? "" : m_offensive[0].utf8};
    const icu::UnicodeString words = Words(folded, false);
    const icu::UnicodeString kept = Words(folded, true);
    for (const Entry& entry : m_offensive)
        if ((entry.keepsEntryCharacters ? kept : words).indexOf(entry.folded) >= 0)
            return {TagVerdict::OffensiveWord, entry.utf8};
    return {};
}

}  // namespace Velmora::Tsubaro
