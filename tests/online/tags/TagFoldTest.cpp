#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cstdint>
#include <string>
#include <vector>

#include "online/tags/TagFold.h"
#include "tools/tagfold/IcuTagFold.h"

using Velmora::Tsubaro::FoldTag;
using Velmora::Tsubaro::IcuTagFold;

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
