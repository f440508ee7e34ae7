#include "online/tags/TagFilter.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "online/StaticData.h"
#include "online/tags/TagFold.h"

namespace Velmora::Tsubaro {

namespace {

// ICU's UnicodeString::indexOf, which the filter was first written with: an empty word is found
// nowhere.
std::size_t Find(const std::u32string& text, const std::u32string& word, std::size_t from = 0) {
    return word.empty() ? std::u32string::npos : text.find(word, from);
}

bool InAlphabet(std::u32string_view tag) {
    for (char32_t c : tag)
        if (c > 0xFFFF ||
            TagFilter::ALPHABET.find(static_cast<char16_t>(c)) == std::u16string_view::npos)
            return false;
    return true;
}

bool IsReservedName(std::u32string_view tag) {
    return tag == U"VAQ" || tag == U"vaq" || tag == U"Vaq";
}

bool KeptInEntries(char32_t c) {
    return (c >= U'0' && c <= U'9') || c == U'-' || c == U'\'';
}

// The folded tag with a space at each end and one space for each run of characters that are
// not letters (nor, when keepEntryCharacters, the digits, hyphens and apostrophes that entries
// may hold): the tag's ends and its separators are word boundaries for entries that start or end
// with a space.
std::u32string Words(std::u32string_view folded, bool keepEntryCharacters) {
    std::u32string out(1, U' ');
    for (char32_t c : folded) {
        if (IsTagLetter(c) || (keepEntryCharacters && KeptInEntries(c)))
            out.push_back(c);
        else if (out.back() != U' ')
            out.push_back(U' ');
    }
    if (out.back() != U' ') out.push_back(U' ');
    return out;
}

// The letter that a digit or sign stands for in a word ("5h1t"), or 0.
char32_t LeetLetter(char32_t c) {
    switch (c) {
        case U'0':
            return U'o';
        case U'1':
        case U'!':
            return U'i';
        case U'3':
        case U'\u20AC':
            return U'e';
        case U'4':
        case U'@':
            return U'a';
        case U'5':
        case U'$':
            return U's';
        case U'7':
            return U't';
        default:
            return 0;
    }
}

char32_t SoundLetter(char32_t c) {
    switch (c) {
        case U'c':
        case U'q':
            return U'k';
        case U'z':
            return U's';
        case U'y':
            return U'i';
        default:
            return c;
    }
}

// How the folded tag sounds: digits and signs inside a word read as the letters they stand for
// (a run of them alone is a separator, so "Hanzo 77" keeps its number apart), letters written
// apart as one word, "ph" as "f", c and q as k, z as s, y as i, and a letter repeated as one
// ("fukk", "azzhole", "phuck" and "f u c k" are found).
std::u32string Sounds(std::u32string_view folded) {
    std::u32string read;
    for (std::size_t i = 0; i < folded.size();) {
        std::size_t end = i;
        bool letter = false;
        for (; end < folded.size(); ++end) {
            if (IsTagLetter(folded[end]))
                letter = true;
            else if (LeetLetter(folded[end]) == 0)
                break;
        }
        if (end == i) {
            read.push_back(U' ');
            ++i;
            continue;
        }
        for (; i < end; ++i) {
            const char32_t c = folded[i];
            read.push_back(IsTagLetter(c) ? c : letter ? LeetLetter(c) : U' ');
        }
    }
    const std::u32string chars = Words(read, false);
    // Letters written apart ("f u c k") read as one word: a space between two one-letter words
    // goes.
    std::u32string spaced;
    for (std::size_t i = 0; i < chars.size(); ++i)
        if (!(chars[i] == U' ' && i >= 2 && i + 2 < chars.size() && chars[i - 2] == U' ' &&
              chars[i + 2] == U' '))
            spaced.push_back(chars[i]);
    for (std::size_t at = spaced.find(U"ph"); at != std::u32string::npos;
         at = spaced.find(U"ph", at + 1))
        spaced.replace(at, 2, 1, U'f');
    std::u32string out;
    char32_t last = 0;
    for (char32_t c : spaced) {
        c = SoundLetter(c);
        if (c != last) out.push_back(c);
        last = c;
    }
    return out;
}

std::uint64_t CharacterBits(std::u32string_view text) {
    std::uint64_t bits = 0;
    for (char32_t c : text) bits |= std::uint64_t{1} << (c % 64);
    return bits;
}

std::u32string Trimmed(std::u32string_view text) {
    while (!text.empty() && IsTagWhiteSpace(text.back())) text.remove_suffix(1);
    while (!text.empty() && IsTagWhiteSpace(text.front())) text.remove_prefix(1);
    return std::u32string(text);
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
    for (std::string_view word : allowedWords) m_allowed.push_back(DecodeUtf8(word));
    for (const std::string& word : offensiveWords) {
        const bool sounds = word.starts_with('~'), excuse = word.starts_with('+');
        const std::u32string folded = FoldTag(DecodeUtf8(sounds || excuse ? word.substr(1) : word));
        // An entry of nothing or of spaces only would match every tag.
        if (Trimmed(folded).empty()) continue;
        if (excuse) {
            m_excuses.push_back({{Trimmed(Words(folded, false)), Trimmed(Words(folded, true)),
                                  Trimmed(Sounds(folded))}});
            continue;
        }
        Entry entry{folded, word, sounds ? Reading::Sounds : Reading::Words, CharacterBits(folded)};
        if (!sounds && std::any_of(folded.begin(), folded.end(), KeptInEntries))
            entry.reading = Reading::WordsAndEntryCharacters;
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
    // Nothing that long is a tag (the filter once counted in ICU's 32-bit lengths).
    if (tag.size() > INT32_MAX / 2) return {TagVerdict::ForbiddenCharacter, {}};
    const std::u32string text = DecodeUtf8(tag);
    if (characters == Characters::Checked && !InAlphabet(text))
        return {TagVerdict::ForbiddenCharacter, {}};
    if (IsReservedName(text)) return {TagVerdict::ReservedName, {}};

    for (const std::u32string& allowed : m_allowed)
        if (Find(text, allowed) != std::u32string::npos)
            return {TagVerdict::Accepted, EncodeUtf8(allowed)};

    const std::u32string folded = FoldTag(text);
    const std::u32string texts[3] = {Words(folded, false), Words(folded, true), Sounds(folded)};
    if (const Entry* entry = Found(texts)) return {TagVerdict::OffensiveWord, entry->utf8};
    return {};
}

// The first entry, in list order, found somewhere no excuse covers it. Plain entries come before
// the sound-alike ones in the list, so a plain spelling is named by its own entry.
const TagFilter::Entry* TagFilter::Found(const std::u32string (&texts)[3]) const {
    const std::uint64_t held[3] = {CharacterBits(texts[0]), CharacterBits(texts[1]),
                                   CharacterBits(texts[2])};
    for (const Entry& entry : m_offensive) {
        const int reading = static_cast<int>(entry.reading);
        if ((entry.characters & ~held[reading]) != 0) continue;
        const std::u32string& text = texts[reading];
        // The boundary spaces of an anchored entry are not inside the word that excuses it.
        const std::size_t lead = entry.folded.front() == U' ' ? 1 : 0;
        const std::size_t trail = entry.folded.back() == U' ' ? 1 : 0;
        for (std::size_t at = Find(text, entry.folded); at != std::u32string::npos;
             at = Find(text, entry.folded, at + 1))
            if (!Excused(text, entry.reading, at + lead, at + entry.folded.size() - trail))
                return &entry;
    }
    return nullptr;
}

bool TagFilter::Excused(const std::u32string& text, Reading reading, std::size_t start,
                        std::size_t end) const {
    for (const Excuse& excuse : m_excuses) {
        const std::u32string& word = excuse.read[static_cast<int>(reading)];
        if (word.size() < end - start || word.empty()) continue;
        for (std::size_t at = Find(text, word, end > word.size() ? end - word.size() : 0);
             at != std::u32string::npos && at <= start; at = Find(text, word, at + 1))
            if (at + word.size() >= end) return true;
    }
    return false;
}

}  // namespace Velmora::Tsubaro
