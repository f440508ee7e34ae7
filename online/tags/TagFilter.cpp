#include "online/tags/TagFilter.h"

#include <unicode/ucol.h>
#include <unicode/usearch.h>

#include <climits>
#include <stdexcept>

#include "online/StaticData.h"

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
        // An empty pattern would match every tag, and ICU refuses it anyway.
        if (word.empty()) continue;
        m_offensive.push_back(FromUtf8(word));
        m_offensiveUtf8.push_back(word);
    }
    // Root locale, so that the game and the service agree on every device. Secondary strength
    // ignores case but keeps accents; spaces, hyphens and apostrophes must count, so that an
    // entry ending in a space matches only before a space.
    UErrorCode status = U_ZERO_ERROR;
    m_collator = ucol_open("", &status);
    if (U_SUCCESS(status)) ucol_setStrength(m_collator, UCOL_SECONDARY);
    if (U_SUCCESS(status))
        ucol_setAttribute(m_collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    if (U_FAILURE(status)) {
        ucol_close(m_collator);
        throw std::runtime_error(std::string("tag filter: no root collator: ") +
                                 u_errorName(status));
    }
}

TagFilter::~TagFilter() {
    ucol_close(m_collator);
}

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

    if (m_offensive.empty()) return {};
    // One search per check: the collator is shared read-only, the search is not.
    UErrorCode status = U_ZERO_ERROR;
    UStringSearch* search =
        usearch_openFromCollator(m_offensive[0].getBuffer(), m_offensive[0].length(),
                                 text.getBuffer(), text.length(), m_collator, nullptr, &status);
    TagCheck result;
    for (std::size_t i = 0; i < m_offensive.size(); ++i) {
        if (i > 0 && U_SUCCESS(status))
            usearch_setPattern(search, m_offensive[i].getBuffer(), m_offensive[i].length(),
                               &status);
        const bool found = U_SUCCESS(status) && usearch_first(search, &status) != USEARCH_DONE;
        // A search that cannot run refuses the tag rather than letting it through unchecked.
        if (found || U_FAILURE(status)) {
            result = {TagVerdict::OffensiveWord, m_offensiveUtf8[i]};
            break;
        }
    }
    usearch_close(search);
    return result;
}

}  // namespace Velmora::Tsubaro
