#include <gtest/gtest.h>

#include "engine/render/Texture.h"

using engine::Color;
using engine::Texture;

namespace {
// 8 x 4: the left half opaque red, the right half clear; counts its paints.
std::shared_ptr<Texture> HalfRed(int* paints) {
    return Texture::Lazy(8, 4, [paints](Texture& t) {
        ++*paints;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) t.SetPixel(x, y, Color::red());
    });
}
}  // namespace

TEST(Texture, ALazyTextureDropsItsPixelsAndPaintsThemAgainWhenLookedAt) {
    int paints = 0;
    auto t = HalfRed(&paints);
    EXPECT_FALSE(t->ReleasePixels());  // nothing painted yet, nothing to drop
    const std::vector<std::uint8_t> first = t->rgba();
    EXPECT_EQ(paints, 1);
    EXPECT_TRUE(t->ReleasePixels());
    EXPECT_FALSE(t->painted());
    // Clear areas are answered from the kept bits, with no repaint.
    struct Case {
        int x0, y0, x1, y1;
        bool clear;
    } cases[] = {{4, 0, 8, 4, true}, {3, 0, 8, 4, false},     {0, 0, 1, 1, false},
                 {7, 3, 8, 4, true}, {-5, -5, 20, 20, false}, {6, 1, 6, 3, true}};
    for (const Case& c : cases)
        EXPECT_EQ(t->ClearIn(c.x0, c.y0, c.x1, c.y1), c.clear) << c.x0 << "," << c.y0;
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(t->GetPixel(1, 1).r, 1.0f);
    EXPECT_EQ(paints, 2);
    EXPECT_EQ(t->rgba(), first);
}

TEST(Texture, OneThatCannotRepaintKeepsItsPixels) {
    auto eager = Texture::Generate(2, 2, [](int, int) { return Color::green(); });
    EXPECT_FALSE(eager->ReleasePixels());
    EXPECT_EQ(eager->rgba().size(), 16u);
    EXPECT_FALSE(eager->ClearIn(0, 0, 2, 2));
    EXPECT_TRUE(eager->ClearIn(1, 1, 1, 2));  // an empty area is clear
}

// 70 x 3 (whole words of 64 pixels and a tail): a scattered pattern of seen pixels, some of
// them barely (alpha of one step).
TEST(Texture, PreparedOrNotTheKeptBitsMatchEveryPixel) {
    auto seen = [](int x, int y) { return (x * 7 + y * 13) % 5 == 0 || x == 69; };
    auto painter = [&](Texture& t) {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 70; ++x)
                if (seen(x, y)) t.SetPixel(x, y, {0, 0, 0, x % 2 ? 1.0f : 1.0f / 255});
    };
    for (bool prepared : {false, true}) {
        auto t = Texture::Lazy(70, 3, painter);
        if (prepared) {
            t->Prepare();
            EXPECT_TRUE(t->painted());
        } else {
            t->rgba();
        }
        ASSERT_TRUE(t->ReleasePixels());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 70; ++x)
                ASSERT_EQ(t->ClearIn(x, y, x + 1, y + 1), !seen(x, y))
                    << x << "," << y << (prepared ? " prepared" : "");
        EXPECT_FALSE(t->painted());  // answered from the bits alone
    }
}

TEST(Texture, APixelChangedAfterPreparingIsNotHiddenByTheEarlierBits) {
    int paints = 0;
    auto t = HalfRed(&paints);
    t->Prepare();
    t->SetPixel(6, 2, Color::white());
    ASSERT_TRUE(t->ReleasePixels());
    EXPECT_FALSE(t->ClearIn(6, 2, 7, 3));
    EXPECT_TRUE(t->ClearIn(5, 0, 8, 2));
    EXPECT_EQ(paints, 1);
}
