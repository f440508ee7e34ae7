#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "online/tags/TagFold.h"

using Velmora::Tsubaro::DecodeUtf8;
using Velmora::Tsubaro::FoldTag;
using Velmora::Tsubaro::IsTagLetter;
using Velmora::Tsubaro::IsTagWhiteSpace;

namespace {

struct Digest {
    std::uint64_t value = 0xcbf29ce484222325u;
    void Add(std::uint32_t u) {
        for (int k = 0; k < 4; ++k) value = (value ^ ((u >> (8 * k)) & 0xffu)) * 0x100000001b3u;
    }
    void Add(const std::u32string& s) {
        Add(static_cast<std::uint32_t>(s.size()));
        for (char32_t c : s) Add(static_cast<std::uint32_t>(c));
    }
};

}  // namespace

// The folds, letters and white space of every code point, and how every two bytes read, pinned:
// the native build checks them against ICU, and the browser build, which has no ICU, gives these
// bits only if it gives ICU's.
TEST(TagFoldBits, EveryCodePointAndEveryTwoBytesAreTheSameBitsInEveryBuild) {
    Digest folds;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        folds.Add(FoldTag(std::u32string(1, c)));
        folds.Add((IsTagLetter(c) ? 1u : 0u) | (IsTagWhiteSpace(c) ? 2u : 0u));
    }
    Digest reads;
    std::string s;
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) reads.Add(DecodeUtf8(s = {char(a), char(b)}));
    EXPECT_EQ(folds.value, 11461980121385095978u);
    EXPECT_EQ(reads.value, 7745958050068287525u);
}
