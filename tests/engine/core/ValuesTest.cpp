/*
 * Checks the limits and repeatability of random draws, and the text form of floats.
 */
#include <gtest/gtest.h>

#include "engine/core/NumberText.h"
#include "engine/core/Random.h"

using namespace engine;

// Range(5, 3) has nothing to draw from and gives its lower bound. For 0 to 4, both 0 and 3 must
// turn up and 4 must not.
TEST(RandomDraws, IntegerExcludesUpperAndCollapsesEmptyRanges) {
    Random r(7);
    EXPECT_EQ(r.Range(0, 0), 0);
    EXPECT_EQ(r.Range(5, 3), 5);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        int v = r.Range(0, 4);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 4);
        sawLow |= v == 0;
        sawHigh |= v == 3;
    }
    EXPECT_TRUE(sawLow && sawHigh);
}

// Unlike the integer draw, the upper bound is allowed here.
TEST(RandomDraws, FloatStaysInsideBothBoundsAndSeedsRepeat) {
    Random a(42), b(42);
    for (int i = 0; i < 1000; ++i) {
        float v = a.Range(0.25f, 0.75f);
        ASSERT_GE(v, 0.25f);
        ASSERT_LE(v, 0.75f);
        ASSERT_EQ(v, b.Range(0.25f, 0.75f));
    }
    EXPECT_EQ(Random(3).Range(1.0f, 1.0f), 1.0f);
}

// Minus zero loses its sign, and 0.1f + 0.2f prints without stray digits.
TEST(NumberText, ShortestRoundTrip) {
    struct Case {
        float v;
        const char* text;
    };
    for (Case c : {Case{0.3f, "0.3"}, Case{1.25f, "1.25"}, Case{2.0f, "2"}, Case{-0.0f, "0"},
                   Case{1.6f, "1.6"}, Case{0.1f + 0.2f, "0.3"}, Case{100.0f, "100"}}) {
        EXPECT_EQ(FloatText(c.v), c.text);
    }
    float odd = 0.1f * 3.0f;
    EXPECT_EQ(std::stof(FloatText(odd)), odd);
}
