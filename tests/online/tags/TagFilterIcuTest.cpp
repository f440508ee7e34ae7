// The game's tag filter reads tags without ICU; these hold its verdicts to the filter as it was
// on ICU, over the game's lists and over seeded tags made to break it.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "online/StaticData.h"
#include "online/tags/TagFilter.h"
#include "tools/tagfold/IcuTagFilter.h"

using Velmora::Tsubaro::IcuTagFilter;
using Velmora::Tsubaro::StaticData;
using Velmora::Tsubaro::TagCheck;
using Velmora::Tsubaro::TagFilter;

namespace {

std::string ShowBytes(std::string_view bytes) {
    std::string out;
    for (unsigned char b : bytes)
        out += b >= 0x20 && b < 0x7F
                   ? std::string(1, static_cast<char>(b))
                   : "\\x" + std::string{"0123456789ABCDEF"[b >> 4]} + "0123456789ABCDEF"[b & 15];
    return out;
}

using Characters = TagFilter::Characters;

// The tags on which the two filters differ in verdict or in the word they name. Both filters
// are safe to share across threads; two halve the wait on a two-core machine.
std::vector<std::string> Unlike(const TagFilter& ours, const IcuTagFilter& icu,
                                const std::vector<std::string>& tags,
                                std::initializer_list<Characters> modes) {
    std::vector<std::string> found[2];
    const auto run = [&](std::size_t half) {
        for (std::size_t i = half; i < tags.size(); i += 2)
            for (Characters characters : modes) {
                const TagCheck a = ours.Check(tags[i], characters);
                const TagCheck b = icu.Check(tags[i], characters);
                if ((a.verdict != b.verdict || a.word != b.word) && found[half].size() < 10)
                    found[half].push_back(
                        "\"" + ShowBytes(tags[i]) + "\" " +
                        (characters == Characters::Checked ? "checked" : "unchecked") + ": " +
                        std::to_string(static_cast<int>(a.verdict)) + " \"" + a.word +
                        "\" but on ICU " + std::to_string(static_cast<int>(b.verdict)) + " \"" +
                        b.word + "\"");
            }
    };
    std::thread other(run, 1);
    run(0);
    other.join();
    found[0].insert(found[0].end(), found[1].begin(), found[1].end());
    return found[0];
}

const std::vector<std::string>& Offensive() {
    return StaticData::OFFENSIVE_WORDS;
}

}  // namespace

// Every line of the lists as a tag, bare and in the spellings the filter reads through.
TEST(TagFilterIcu, TheGameListsGetTheVerdictsTheyGotOnIcu) {
    const TagFilter& ours = TagFilter::Standard();
    const IcuTagFilter icu(StaticData::ALLOWED_WORDS, Offensive());
    std::vector<std::string> allowed(StaticData::ALLOWED_WORDS.begin(),
                                     StaticData::ALLOWED_WORDS.end());
    EXPECT_EQ(Unlike(ours, icu, allowed, {Characters::Checked, Characters::Unchecked}),
              std::vector<std::string>{});

    // The character check only refuses before the rest runs, so the lines go unchecked.
    std::vector<std::string> tags;
    for (std::size_t i = 0; i < Offensive().size(); ++i) {
        std::string word = Offensive()[i];
        if (word.starts_with('~') || word.starts_with('+')) word.erase(0, 1);
        tags.push_back(word);
        // A share of them dressed up, so that the dearer path of every rule runs.
        if (i % 8 == 0) tags.push_back("X" + word + "9");
        if (i % 8 == 4) {
            for (char& c : word) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            tags.push_back(word + "\xCC\x81");
        }
    }
    ASSERT_GT(tags.size(), 10000u);
    EXPECT_EQ(Unlike(ours, icu, tags, {Characters::Unchecked}), std::vector<std::string>{});
}

// Seeded tags of ASCII, accents, leet, combining marks, fullwidth and compatibility forms, the
// pieces of entries and excuses, and ill-formed bytes, against a filter of a seeded share of
// the game's list (each check goes through every entry, so the whole list would be slow here).
TEST(TagFilterIcu, SeededHostileTagsGetTheVerdictsTheyGotOnIcu) {
    std::uint64_t seed = 0x5deece66du;
    const auto next = [&seed] {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return seed;
    };
    std::vector<std::string> offensive;
    for (const std::string& word : Offensive())
        if (next() % 40 == 0) offensive.push_back(word);
    // The entries that the excuses picked hold, so that excuses cover something.
    for (std::string_view word : {"tit ", " ass ", "fuck", "sh1t", "~fuk", "~azhole", "nigger",
                                  "+snigger", "+assassin", "+titan", "cabron", "puta"})
        offensive.emplace_back(word);
    const TagFilter ours(StaticData::ALLOWED_WORDS, offensive);
    const IcuTagFilter icu(StaticData::ALLOWED_WORDS, offensive);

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

    std::vector<std::string> tags(150000);
    for (std::string& tag : tags)
        for (int k = 0, n = 1 + static_cast<int>(next() % 9); k < n; ++k)
            tag += pieces[next() % pieces.size()];
    EXPECT_EQ(Unlike(ours, icu, tags, {Characters::Checked, Characters::Unchecked}),
              std::vector<std::string>{});
}
