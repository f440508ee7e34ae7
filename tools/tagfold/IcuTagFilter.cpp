#include "tools/tagfold/IcuTagFilter.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <utility>
#include <vector>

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

// The letter that a digit or sign stands for in a word ("5h1t"), or 0.
UChar32 LeetLetter(UChar32 c) {
    switch (c) {
        case u'0':
            return u'o';
        case u'1':
        case u'!':
            return u'i';
        case u'3':
        case u'\u20AC':
            return u'e';
        case u'4':
        case u'@':
            return u'a';
        case u'5':
        case u'$':
            return u's';
        case u'7':
            return u't';
        default:
            return 0;
    }
}

UChar32 SoundLetter(UChar32 c) {
    switch (c) {
        case u'c':
        case u'q':
            return u'k';
        case u'z':
            return u's';
        case u'y':
            return u'i';
        default:
            return c;
    }
}

// How the folded tag sounds: digits and signs inside a word read as the letters they stand for
// (a run of them alone is a separator, so "Hanzo 77" keeps its number apart), letters written
// apart as one word, "ph" as "f", c and q as k, z as s, y as i, and a letter repeated as one
// ("fukk", "azzhole", "phuck" and "f u c k" are found).
icu::UnicodeString Sounds(const icu::UnicodeString& folded) {
    icu::UnicodeString read;
    for (std::int32_t i = 0; i < folded.length();) {
        std::int32_t end = i;
        bool letter = false;
        for (; end < folded.length(); end = folded.moveIndex32(end, 1)) {
            const UChar32 c = folded.char32At(end);
            if (u_isalpha(c))
                letter = true;
            else if (LeetLetter(c) == 0)
                break;
        }
        if (end == i) {
            read.append(u' ');
            i = folded.moveIndex32(i, 1);
            continue;
        }
        for (; i < end; i = folded.moveIndex32(i, 1)) {
            const UChar32 c = folded.char32At(i);
            read.append(u_isalpha(c) ? c : letter ? LeetLetter(c) : UChar32{u' '});
        }
    }
    const icu::UnicodeString words = Words(read, false);
    std::vector<UChar32> chars;
    for (std::int32_t i = 0; i < words.length(); i = words.moveIndex32(i, 1))
        chars.push_back(words.char32At(i));
    // Letters written apart ("f u c k") read as one word: a space between two one-letter words
    // goes.
    icu::UnicodeString spaced;
    for (std::size_t i = 0; i < chars.size(); ++i)
        if (!(chars[i] == u' ' && i >= 2 && i + 2 < chars.size() && chars[i - 2] == u' ' &&
              chars[i + 2] == u' '))
            spaced.append(chars[i]);
    spaced.findAndReplace(icu::UnicodeString(u"ph"), icu::UnicodeString(u"f"));
    icu::UnicodeString out;
    UChar32 last = 0;
    for (std::int32_t i = 0; i < spaced.length(); i = spaced.moveIndex32(i, 1)) {
        const UChar32 c = SoundLetter(spaced.char32At(i));
        if (c != last) out.append(c);
        last = c;
    }
    return out;
}

icu::UnicodeString Trimmed(icu::UnicodeString text) {
    return text.trim();
}

}  // namespace

IcuTagFilter::IcuTagFilter(std::span<const std::string_view> allowedWords,
                           std::span<const std::string> offensiveWords) {
    for (std::string_view word : allowedWords) m_allowed.push_back(FromUtf8(word));
    for (const std::string& word : offensiveWords) {
        const bool sounds = word.starts_with('~'), excuse = word.starts_with('+');
        icu::UnicodeString folded;
        if (!Fold(FromUtf8(sounds || excuse ? word.substr(1) : word), folded))
            throw std::runtime_error("tag filter: ICU has no normalisation data");
        // An entry of nothing or of spaces only would match every tag.
        if (icu::UnicodeString(folded).trim().isEmpty()) continue;
        if (excuse) {
            m_excuses.push_back({{Trimmed(Words(folded, false)), Trimmed(Words(folded, true)),
                                  Trimmed(Sounds(folded))}});
            continue;
        }
        Entry entry{folded, word, sounds ? Reading::Sounds : Reading::Words};
        for (std::int32_t i = 0; !sounds && i < folded.length(); ++i)
            if (KeptInEntries(folded.charAt(i))) entry.reading = Reading::WordsAndEntryCharacters;
        m_offensive.push_back(std::move(entry));
    }
}

IcuTagFilter::~IcuTagFilter() = default;

TagCheck IcuTagFilter::Check(std::string_view tag, Characters characters) const {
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
    const icu::UnicodeString texts[3] = {Words(folded, false), Words(folded, true), Sounds(folded)};
    if (const Entry* entry = Found(texts)) return {TagVerdict::OffensiveWord, entry->utf8};
    return {};
}

// The first entry, in list order, found somewhere no excuse covers it. Plain entries come before
// the sound-alike ones in the list, so a plain spelling is named by its own entry.
const IcuTagFilter::Entry* IcuTagFilter::Found(const icu::UnicodeString (&texts)[3]) const {
    for (const Entry& entry : m_offensive) {
        const icu::UnicodeString& text = texts[static_cast<int>(entry.reading)];
        // The boundary spaces of an anchored entry are not inside the word that excuses it.
        const std::int32_t lead = entry.folded.startsWith(u" ") ? 1 : 0;
        const std::int32_t trail = entry.folded.endsWith(u" ") ? 1 : 0;
        for (std::int32_t at = text.indexOf(entry.folded); at >= 0;
             at = text.indexOf(entry.folded, at + 1))
            if (!Excused(text, entry.reading, at + lead, at + entry.folded.length() - trail))
                return &entry;
    }
    return nullptr;
}

bool IcuTagFilter::Excused(const icu::UnicodeString& text, Reading reading, std::int32_t start,
                           std::int32_t end) const {
    for (const Excuse& excuse : m_excuses) {
        const icu::UnicodeString& word = excuse.read[static_cast<int>(reading)];
        if (word.length() < end - start || word.isEmpty()) continue;
        for (std::int32_t at = text.indexOf(word, std::max(0, end - word.length()));
             at >= 0 && at <= start; at = text.indexOf(word, at + 1))
            if (at + word.length() >= end) return true;
    }
    return false;
}

}  // namespace Velmora::Tsubaro
