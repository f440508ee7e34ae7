// The browser build's float texts (cmake/web/compat) must be the desktop's bytes: traces and
// saved numbers are compared across the two builds. Held here to the desktop's std::to_chars.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "cmake/web/compat/ShortestFloat.h"

namespace {

// The reference text: without a format or precision, std::to_chars writes the shortest digits that
// read back as the same value. It adds no terminating NUL, so the string ends at `r.ptr`. The
// longest double, such as -1.7976931348623157e+308, takes 24 characters, well within the buffer.
template <class T>
std::string Desktop(T v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The error check is an EXPECT because gtest's ASSERT macros need a function returning void; after
// a failure the text is still returned and compared.
template <class T>
std::string Web(T v) {
    char buf[64];
    auto r = tsubaro_compat::ToChars(buf, buf + sizeof buf, v);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}

// `Bits` must be as wide as `T`: the memcpy reads `sizeof v` bytes from it.
template <class T, class Bits>
void CompareRandomBits(int count, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    int checked = 0;
    for (int i = 0; i < count; ++i) {
        // For float the cast keeps the low 32 bits of each 64-bit draw.
        const Bits bits = static_cast<Bits>(rng());
        T v;
        std::memcpy(&v, &bits, sizeof v);
        // About 1 in 256 random floats has an all-ones exponent, and nearly all of those are NaN.
        // Infinities are still compared.
        if (std::isnan(v)) continue;
        ASSERT_EQ(Web(v), Desktop(v)) << "bits " << bits;
        ++checked;
    }
    // Keeps the test from passing on an almost empty sample: of 200000 draws, more than 100000
    // must have been compared.
    EXPECT_GT(checked, count / 2);
}

TEST(ShortestFloat, MatchesToCharsOnEdgeValues) {
    // Includes the smallest subnormal, smallest normal and largest float, and powers of ten around
    // the change of notation: 100000 takes six characters but 1e+05 five, so the exponent form
    // wins.
    const float floats[] = {0.0f,
                            -0.0f,
                            1.0f,
                            -1.5f,
                            0.1f,
                            1e-4f,
                            1e-5f,
                            123456.0f,
                            1e5f,
                            1e6f,
                            1e7f,
                            12345678.0f,
                            3.4028235e38f,
                            1e-45f,
                            1.17549435e-38f,
                            16777216.0f,
                            0.3f,
                            2.5e-3f,
                            1.0f / 60.0f,
                            100.0f,
                            1e15f,
                            1e16f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    for (float f : floats) EXPECT_EQ(Web(f), Desktop(f)) << f;
    // 9007199254740993 is 2^53 + 1, which no double holds, so the literal becomes
    // 9007199254740992. 0.1 + 0.2 needs all 17 digits.
    const double doubles[] = {0.0,
                              1.0 / 3.0,
                              1e21,
                              1e22,
                              1e23,
                              5e-324,
                              1.7976931348623157e308,
                              123456789012.0,
                              0.1 + 0.2,
                              9007199254740993.0,
                              1e-7,
                              100000.0};
    for (double d : doubles) EXPECT_EQ(Web(d), Desktop(d)) << d;
}

TEST(ShortestFloat, MatchesToCharsOnRandomBits) {
    // Fixed seeds make a failure repeat on the next run.
    CompareRandomBits<float, std::uint32_t>(200000, 1);
    CompareRandomBits<double, std::uint64_t>(100000, 2);
}

TEST(ShortestFloat, MatchesToCharsOnGameSizedNumbers) {
    // The trace's numbers: times, positions and scales of a few digits.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> small(-2000.0f, 2000.0f);
    for (int i = 0; i < 100000; ++i) {
        const float v = small(rng);
        ASSERT_EQ(Web(v), Desktop(v));
        // Rounding covers whole numbers, and also negative zero, from values such as -0.3.
        ASSERT_EQ(Web(std::round(v)), Desktop(std::round(v)));
    }
}

TEST(ShortestFloat, ReadsBackWhatFromCharsReads) {
    struct Case {
        const char* text;
        std::chars_format fmt;
        bool ok;
        // Characters consumed, checked only when `ok` is true.
        std::size_t used;
    };
    // The same "1e3" reads as 1 under fixed, stopping at the 'e', and as 1000 under general. An
    // exponent without digits is left unread, so "1e" uses one character.
    const Case cases[] = {
        {"1.5", std::chars_format::fixed, true, 3},
        {"-0.25x", std::chars_format::fixed, true, 5},
        {"+1", std::chars_format::fixed, false, 0},
        {" 1", std::chars_format::general, false, 0},
        {".5", std::chars_format::general, true, 2},
        {"1e3", std::chars_format::fixed, true, 1},
        {"1e3", std::chars_format::general, true, 3},
        {"1e", std::chars_format::general, true, 1},
        {"0x10", std::chars_format::general, true, 1},
        {"", std::chars_format::general, false, 0},
        {"-", std::chars_format::general, false, 0},
        {"3.", std::chars_format::general, true, 2},
    };
    for (const Case& c : cases) {
        const char* end = c.text + std::strlen(c.text);
        // No text in the table reads as -7, so a parser that reports success without storing a
        // value is caught.
        float desk = -7, web = -7;
        auto d = std::from_chars(c.text, end, desk, c.fmt);
        auto w = tsubaro_compat::FromChars(c.text, end, web, c.fmt);
        // Checks the table itself against the desktop before the web parser is held to it.
        EXPECT_EQ(d.ec == std::errc(), c.ok) << c.text;
        EXPECT_EQ(w.ec, d.ec) << c.text;
        if (d.ec == std::errc()) {
            EXPECT_EQ(d.ptr - c.text, static_cast<std::ptrdiff_t>(c.used)) << c.text;
            EXPECT_EQ(w.ptr, d.ptr) << c.text;
            EXPECT_EQ(web, desk) << c.text;
        }
    }
}

}  // namespace
