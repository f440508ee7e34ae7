#include <gtest/gtest.h>

#include <vector>

#include "engine/core/PlaceBits.h"

using engine::PlaceBits;

namespace {
// The set places, as a walk meets them.
std::vector<std::size_t> Walk(const PlaceBits& bits) {
    std::vector<std::size_t> out;
    for (std::size_t i = bits.Next(0); i < bits.size(); i = bits.Next(i + 1)) out.push_back(i);
    return out;
}
}  // namespace

TEST(PlaceBits, AWalkMeetsTheSetPlacesInOrderAcrossWordsAndStopsAtTheEnd) {
    PlaceBits bits;
    EXPECT_EQ(bits.Next(0), 0u) << "no places: the walk ends at once";
    for (int i = 0; i < 130; ++i) bits.PushBack(i % 63 == 0);
    EXPECT_EQ(Walk(bits), (std::vector<std::size_t>{0, 63, 126}));
    EXPECT_EQ(bits.Next(127), 130u);

    // Shrunk across a word: what lay past the end stays out when it grows again.
    bits.Set(127, true);
    bits.Resize(64);
    EXPECT_EQ(Walk(bits), (std::vector<std::size_t>{0, 63}));
    bits.Resize(130);
    EXPECT_EQ(Walk(bits), (std::vector<std::size_t>{0, 63}));

    // Every place set, at sizes on and off a word's edge.
    for (std::size_t places : {0u, 1u, 63u, 64u, 65u, 128u}) {
        SCOPED_TRACE(places);
        bits.Assign(places, true);
        EXPECT_EQ(Walk(bits).size(), places);
        bits.Assign(places, false);
        EXPECT_TRUE(Walk(bits).empty());
    }
}
