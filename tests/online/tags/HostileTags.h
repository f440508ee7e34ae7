// Seeded tags made to break the tag filter: ASCII, accents, leet, combining marks, fullwidth and
// compatibility forms, the pieces of entries and excuses, and ill-formed bytes; with the seeded
// share of the game's list they are checked against (each check goes through every entry, so
// the whole list would be slow). The same tags in every build, so that their verdicts can be
// compared with ICU's natively and pinned for the browser build.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "online/StaticData.h"

namespace Velmora::Tsubaro {

struct HostileTags {
    std::vector<std::string> offensive;  // the list to check them against
    std::vector<std::string> tags;
};

inline HostileTags MakeHostileTags() {
    std::uint64_t seed = 0x5deece66du;
    const auto next = [&seed] {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return seed;
    };
    HostileTags out;
    std::vector<std::string>& offensive = out.offensive;
    for (const std::string& word : StaticData::OFFENSIVE_WORDS)
        if (next() % 40 == 0) offensive.push_back(word);
    // The entries that the excuses picked hold, so that excuses cover something.
    for (std::string_view word : {"tit ", " ass ", "fuck", "sh1t", "~fuk", "~azhole", "nigger",
                                  "+snigger", "+assassin", "+titan", "cabron", "puta"})
        offensive.emplace_back(word);

    std::vector<std::string> pieces;
    const auto add = [&pieces](std::initializer_list<std::string_view> more) {
        pieces.insert(pieces.end(), more.begin(), more.end());
    };
    add({"a", "e", "i", "o", "u", "s", "h", "t", "k", "c", "q", "z", "y", "p", "f", "A", "S", "T"});
    add({" ", "  ", "-", "'", "_", ".", "\t", std::string_view("\0", 1)});
    add({"0", "1", "3", "4", "5", "7", "9", "!", "@", "$", "\xE2\x82\xAC"});  // leet, the euro
    add({"\xC3\xA1", "\xC3\x89", "\xC3\xB6", "\xC3\xA7", "\xC3\xB1", "\xC2\xAA", "\xC2\xBA"});
    // Combining acute, diaeresis and cedilla, a grapheme joiner.
    add({"\xCC\x81", "\xCC\x88", "\xCC\xA7", "\xCD\x8F"});
    // Fullwidth A, s and 1, the fi ligature, circled 1, long s, capital sharp s, dotted I.
    add({"\xEF\xBC\xA1", "\xEF\xBD\x93", "\xEF\xBC\x91", "\xEF\xAC\x81", "\xE2\x91\xA0", "\xC5\xBF",
         "\xE1\xBA\x9E", "\xC4\xB0"});
    // Letters of other scripts (a Hangul syllable, alpha, Cyrillic ie, alef, a modifier A),
    // spaces of other kinds, an emoji, Fraktur A.
    add({"\xEA\xB0\x80", "\xCE\xB1", "\xD0\xB5", "\xD7\x90", "\xE1\xB4\xAC", "\xC2\xA0",
         "\xE3\x80\x80", "\xF0\x9F\xA5\xB7", "\xF0\x9D\x94\x84"});
    // Stray bytes, overlong forms, surrogates, past U+10FFFF, five bytes, cut short.
    add({"\xFF", "\x80", "\xBF", "\xC0\x80", "\xC1\xBF", "\xE0\x80\xAF", "\xED\xA0\x80",
         "\xED\xBF\xBF", "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "\xE2\x82", "\xF0\x9F", "\xC3",
         "\xF0\x9F\xA5"});
    // The entries, also without the spaces that anchor them, and some allowed words.
    for (const std::string& word : offensive) {
        const std::string bare = word.substr(word[0] == '~' || word[0] == '+');
        pieces.push_back(bare);
        const std::size_t first = bare.find_first_not_of(' '), last = bare.find_last_not_of(' ');
        if (first != std::string::npos && (first != 0 || last + 1 != bare.size()))
            pieces.push_back(bare.substr(first, last + 1 - first));
    }
    for (std::string_view word : StaticData::ALLOWED_WORDS)
        if (next() % 8 == 0) pieces.emplace_back(word);

    std::vector<std::string>& tags = out.tags;
    tags.resize(150000);
    for (std::string& tag : tags)
        for (int k = 0, n = 1 + static_cast<int>(next() % 9); k < n; ++k)
            tag += pieces[next() % pieces.size()];
    return out;
}

}  // namespace Velmora::Tsubaro
