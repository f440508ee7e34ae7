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
#include "online/tags/HostileTags.h"
#include "online/tags/TagFilter.h"
#include "tools/tagfold/IcuTagFilter.h"

using Velmora::Tsubaro::HostileTags;
using Velmora::Tsubaro::IcuTagFilter;
using Velmora::Tsubaro::MakeHostileTags;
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

// Seeded tags made to break the filter, against a filter of a seeded share of the game's list.
TEST(TagFilterIcu, SeededHostileTagsGetTheVerdictsTheyGotOnIcu) {
    const HostileTags hostile = MakeHostileTags();
    const TagFilter ours(StaticData::ALLOWED_WORDS, hostile.offensive);
    const IcuTagFilter icu(StaticData::ALLOWED_WORDS, hostile.offensive);
    EXPECT_EQ(Unlike(ours, icu, hostile.tags, {Characters::Checked, Characters::Unchecked}),
              std::vector<std::string>{});
}
