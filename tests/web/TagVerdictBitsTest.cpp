#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "online/StaticData.h"
#include "online/tags/HostileTags.h"
#include "online/tags/TagFilter.h"

using Velmora::Tsubaro::StaticData;
using Velmora::Tsubaro::TagCheck;
using Velmora::Tsubaro::TagFilter;

namespace {

struct Digest {
    std::uint64_t value = 0xcbf29ce484222325u;
    void Add(unsigned char b) { value = (value ^ b) * 0x100000001b3u; }
    void Add(const TagCheck& check) {
        Add(static_cast<unsigned char>(check.verdict));
        for (char c : check.word) Add(static_cast<unsigned char>(c));
        Add(0xff);
    }
};

}  // namespace

// The verdicts on the game's lists, as tags bare and dressed up, pinned: the native build holds
// the same tags to the filter as it was on ICU, and the browser build, which has no ICU, gives
// these verdicts only if it gives those.
TEST(TagVerdictBits, TheGameListsGetTheSameVerdictsInEveryBuild) {
    const TagFilter& filter = TagFilter::Standard();
    Digest allowed, offensive;
    for (std::string_view word : StaticData::ALLOWED_WORDS) {
        allowed.Add(filter.Check(word, TagFilter::Characters::Checked));
        allowed.Add(filter.Check(word, TagFilter::Characters::Unchecked));
    }
    for (std::size_t i = 0; i < StaticData::OFFENSIVE_WORDS.size(); ++i) {
        std::string word = StaticData::OFFENSIVE_WORDS[i];
        if (word.starts_with('~') || word.starts_with('+')) word.erase(0, 1);
        offensive.Add(filter.Check(word, TagFilter::Characters::Unchecked));
        if (i % 8 == 0)
            offensive.Add(filter.Check("X" + word + "9", TagFilter::Characters::Unchecked));
        if (i % 8 == 4) {
            for (char& c : word) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            offensive.Add(filter.Check(word + "\xCC\x81", TagFilter::Characters::Unchecked));
        }
    }
    EXPECT_EQ(allowed.value, 8860773090457182599u);
    EXPECT_EQ(offensive.value, 7610914817299784586u);
}

// The seeded tags made to break the filter, whose verdicts the native build compares with ICU's.
// Pinned anew with the offensive list, whose seeded share they are checked against.
TEST(TagVerdictBits, TheSeededHostileTagsGetTheSameVerdictsInEveryBuild) {
    const Velmora::Tsubaro::HostileTags hostile = Velmora::Tsubaro::MakeHostileTags();
    const TagFilter filter(StaticData::ALLOWED_WORDS, hostile.offensive);
    Digest digest;
    for (const std::string& tag : hostile.tags) {
        digest.Add(filter.Check(tag, TagFilter::Characters::Checked));
        digest.Add(filter.Check(tag, TagFilter::Characters::Unchecked));
    }
    EXPECT_EQ(digest.value, 13476626145394083943u);
}
