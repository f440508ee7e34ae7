#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "online/tags/TagFold.h"
#include "tools/tagfold/IcuTagFold.h"

using Velmora::Tsubaro::DecodeUtf8;
using Velmora::Tsubaro::EncodeUtf8;
using Velmora::Tsubaro::FoldTag;
using Velmora::Tsubaro::IcuTagFold;
using Velmora::Tsubaro::IsTagLetter;
using Velmora::Tsubaro::IsTagWhiteSpace;

namespace {

std::string Show(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) out += " U+" + std::to_string(static_cast<unsigned>(c));
    return out;
}

}  // namespace

TEST(TagFold, EveryCodePointFoldsAsIcuFoldsIt) {
    int unlike = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const std::u32string one(1, c);
        const std::u32string ours = FoldTag(one), icu = IcuTagFold(one);
        if (ours != icu && ++unlike <= 10)
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << ":" << Show(ours)
                          << " but ICU" << Show(icu);
    }
    EXPECT_EQ(unlike, 0);
}

// Where a tag's characters meet: letters and marks that compose, Hangul letters that make a
// syllable, marks put in order across characters, marks dropped between others.
TEST(TagFold, StringsWhereCharactersMeetFoldAsIcuFoldsThem) {
    const std::u32string cases[] = {
        U"Cabro\u0301n",                        // a decomposed accent
        U"CABR\u00D3N",                         // a composed one
        U"\u1E9B\u0323",                        // long s with dot above, then a dot below
        U"\u0130stanbul Stra\u00DFe \u1E9E",    // dotted capital I, sharp s both cases
        U"\uFB01\u00AA\u00BA\uFF37\u2460",      // ligature, ordinals, fullwidth, circled
        U"\u1100\u1161\u11A8\uAC00\u11A8",      // jamo that compose, a syllable and a trail
        U"\u03B1\u0345\u0301\u1FB3\U0001D165",  // iota subscript before and after a mark
        U"a\U0001D16D\U0001D165\u0301\U0001D172\U00011235",  // marks of several classes
        U"a\U0001D16D\u034F\U0001D165",                      // a dropped joiner between two marks
        U"a\U0001D16D\u0941\U0001D165",     // a dropped mark that is a starter between them
        U"\U0001D160\U0001D16D\U0001D165",  // a musical note that decomposes into marks
        U"\u302E\u1734\u0F73\u0F75\u0344",  // tone marks, viramas, Tibetan vowel signs
    };
    for (const std::u32string& s : cases) EXPECT_EQ(FoldTag(s), IcuTagFold(s)) << Show(s);

    // Seeded runs of the characters whose neighbours matter.
    std::vector<char32_t> pool;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const int type = u_charType(static_cast<UChar32>(c));
        if (u_getCombiningClass(static_cast<UChar32>(c)) != 0 || type == U_NON_SPACING_MARK ||
            type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK ||
            u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
            (c >= 0x1100 && c < 0x1200) || (c >= 0x1F00 && c < 0x2000))
            pool.push_back(c);
    }
    for (char32_t c : std::u32string_view(U"aeiouAEIOUs\u03B1\u03B9\uAC00\uAC01\uFB01\u00AA"))
        pool.push_back(c);
    std::uint64_t seed = 0x2545f4914f6cdd1du;
    int unlike = 0;
    for (int i = 0; i < 200000; ++i) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        std::u32string s;
        for (int k = 0, n = 1 + static_cast<int>(seed % 6); k < n; ++k)
            s.push_back(pool[(seed >> (8 * k + 3)) % pool.size()]);
        if (FoldTag(s) != IcuTagFold(s) && ++unlike <= 10) ADD_FAILURE() << Show(s);
    }
    EXPECT_EQ(unlike, 0);
}

TEST(TagFold, Utf16PairsFoldAsTheirCodePointsAndLoneSurrogatesStay) {
    EXPECT_EQ(FoldTag(std::u16string_view(u"\U0001D504b\u00C9")), u"abe");  // Fraktur A
    EXPECT_EQ(FoldTag(std::u16string_view(u"\U0001D160")), u"\U0001D158\U0001D165\U0001D16E");
    const char16_t lone[] = {u'A', 0xD800, u'B', 0xDC00};
    EXPECT_EQ(FoldTag(std::u16string_view(lone, 4)), (std::u16string{u'a', 0xD800, u'b', 0xDC00}));
}

TEST(TagFold, LettersAndWhiteSpaceAreIcusForEveryCodePoint) {
    int unlike = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const auto u = static_cast<UChar32>(c);
        const bool letter = u_isalpha(u), space = c == 0x20 || u_isWhitespace(u);
        if ((IsTagLetter(c) != letter || IsTagWhiteSpace(c) != space) && ++unlike <= 10)
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << " letter " << letter
                          << " space " << space;
    }
    EXPECT_EQ(unlike, 0);
}

namespace {

std::u32string IcuFromUtf8(std::string_view bytes) {
    const icu::UnicodeString s = icu::UnicodeString::fromUTF8(
        icu::StringPiece(bytes.data(), static_cast<std::int32_t>(bytes.size())));
    std::u32string out;
    for (std::int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1))
        out.push_back(static_cast<char32_t>(s.char32At(i)));
    return out;
}

std::string ShowBytes(std::string_view bytes) {
    std::string out;
    char buffer[4];
    for (unsigned char b : bytes) std::snprintf(buffer, sizeof buffer, " %02X", b), out += buffer;
    return out;
}

}  // namespace

// Every ill-formed sequence reads as ICU reads it: overlong forms, surrogates, code points past
// U+10FFFF, stray continuation bytes, sequences cut short by the end or by another lead.
TEST(TagFold, Utf8ReadsAsIcuReadsItHostileBytesIncluded) {
    int unlike = 0;
    const auto expectSame = [&](std::string_view bytes) {
        if (DecodeUtf8(bytes) != IcuFromUtf8(bytes) && ++unlike <= 10)
            ADD_FAILURE() << ShowBytes(bytes) << ":" << Show(DecodeUtf8(bytes)) << " but ICU"
                          << Show(IcuFromUtf8(bytes));
    };
    std::string s;
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) expectSame(s = {char(a), char(b)});
    // Every lead byte before the bytes where the ranges of continuation bytes change.
    const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0,
                                   0xBF, 0xC0, 0xC2, 0xE0, 0xED, 0xF0, 0xF4, 0xFF};
    for (int lead = 0x80; lead < 256; ++lead)
        for (unsigned char b : edges)
            for (unsigned char c : edges) {
                expectSame(s = {char(lead), char(b), char(c)});
                for (unsigned char d : edges)
                    expectSame(s = {char(lead), char(b), char(c), char(d)});
            }
    std::uint64_t seed = 0x9e3779b97f4a7c15u;
    for (int i = 0; i < 100000; ++i) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        s.clear();
        for (int k = 0, n = 1 + static_cast<int>(seed % 7); k < n; ++k) {
            const unsigned b = static_cast<unsigned>(seed >> (8 * k + 3)) & 0xFF;
            // Mostly bytes of multi-byte sequences, where the rules are.
            s.push_back(static_cast<char>(k % 2 ? 0x80 | (b & 0x3F) : b | 0x80));
        }
        expectSame(s);
    }
    EXPECT_EQ(unlike, 0);

    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c == 0xD800) c = 0xE000;
        const std::u32string one(1, c);
        if (DecodeUtf8(EncodeUtf8(one)) != one && ++unlike <= 10)
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << " does not round-trip";
    }
    EXPECT_EQ(unlike, 0);
}
