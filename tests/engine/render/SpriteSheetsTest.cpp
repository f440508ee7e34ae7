/*
 * Checks how SpriteSheets builds, caches and looks up named sheets. The fixture registers a
 * factory that counts its runs, and a sheet is built on the first Find() or Load(), not on
 * registration. The tests then follow it through reuse, failed lookups, a fallback loader for
 * names without a factory, and a reset of class state.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "engine/render/SpriteSheets.h"

using namespace engine;

namespace {
// Shared by all tests here, so the fixture sets it back to 0 before each one.
int g_builds = 0;

// One 64 x 32 texture holds both idle sprites: green on the left, white on the right. At 16 pixels
// per unit each is 32 / 16 = 2 units wide and high. "shadow" is flat and has no texture.
void RegisterSamuraiSheet() {
    SpriteSheets::Register("sheet_test_green", [](SpriteSheet& s) {
        ++g_builds;
        auto tex = Texture::Generate(
            64, 32, [](int x, int) { return x < 32 ? Color::green() : Color::white(); });
        s.Add("idle_0", tex, Rect{0, 0, 32, 32}, 16, {0.5f, 0});
        s.Add("idle_1", tex, Rect{32, 0, 32, 32}, 16);
        s.AddFlat("shadow", {2, 0.5f});
    });
}

struct SpriteSheetsTest : TestWorld {
    SpriteSheetsTest() {
        g_builds = 0;
        RegisterSamuraiSheet();
    }
};
}  // namespace

// The first Find() has to build the whole sheet to answer. Sprites stay in the order the factory
// added them, and repeated lookups give the same object, so pointers can be compared.
TEST_F(SpriteSheetsTest, FirstLookupBuildsTheSheetOnceAndKeepsItsOrder) {
    EXPECT_FALSE(SpriteSheets::IsLoaded("sheet_test_green"));
    const Sprite* idle1 = SpriteSheets::Find("sheet_test_green", "idle_1");
    ASSERT_NE(idle1, nullptr);
    EXPECT_EQ(g_builds, 1);
    const SpriteSheet* sheet = SpriteSheets::Load("sheet_test_green");
    EXPECT_EQ(g_builds, 1) << "later lookups reuse the built sheet";
    ASSERT_EQ(sheet->sprites().size(), 3u);
    EXPECT_EQ(sheet->sprites()[0]->name, "idle_0");
    EXPECT_EQ(sheet->sprites()[1], idle1) << "the same sprite, not a copy";
    EXPECT_EQ(sheet->sprites()[2]->name, "shadow");
}

// With a width of 2 and a pivot at 0.5, the local rectangle starts at -0.5 * 2 = -1; the pivot's y
// of 0 puts its bottom at 0.
TEST_F(SpriteSheetsTest, SpriteSizeComesFromPixelsPerUnitAndPivotFromTheSheet) {
    const Sprite* idle0 = SpriteSheets::Find("sheet_test_green", "idle_0");
    ASSERT_NE(idle0, nullptr);
    EXPECT_EQ(idle0->size, (Vec2{2, 2}));
    EXPECT_EQ(idle0->texture->GetPixel(idle0->textureRect.x + 1, 0), Color::green());
    Rect local = idle0->LocalRect();
    EXPECT_FLOAT_EQ(local.x, -1);
    EXPECT_FLOAT_EQ(local.y, 0) << "pivot at the feet";
    EXPECT_EQ(SpriteSheets::Find("sheet_test_green", "shadow")->texture, nullptr);
}

TEST_F(SpriteSheetsTest, MissingSpritesAndSheetsWarnAndYieldNothing) {
    struct Case {
        const char* sheet;
        const char* sprite;
        const char* warning;
    };
    const Case cases[] = {
        {"sheet_test_green", "run_9",
         "Sprite \"run_9\" does not exist in sheet \"sheet_test_green\""},
        {"sheet_nowhere", "idle_0", "Sprite sheet \"sheet_nowhere\" does not exist"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a warning found below comes from this lookup.
        log.Clear();
        EXPECT_EQ(SpriteSheets::Find(c.sheet, c.sprite), nullptr) << c.sheet << "/" << c.sprite;
        EXPECT_TRUE(log.Contains(c.warning, LogLevel::Warning)) << c.warning;
    }
    EXPECT_FALSE(SpriteSheets::IsLoaded("sheet_nowhere"));
}

// The loader returns false for a name it does not know, and Load() then yields null.
TEST_F(SpriteSheetsTest, FallbackLoaderServesSheetsWithoutFactory) {
    SpriteSheets::SetFallbackLoader([](const std::string& name, SpriteSheet& s) {
        if (name != "sheet_from_files") return false;
        s.AddFlat("tree", {1, 3});
        return true;
    });
    EXPECT_NE(SpriteSheets::Find("sheet_from_files", "tree"), nullptr);
    EXPECT_EQ(SpriteSheets::Load("sheet_other"), nullptr);
    // The loader is set on the class, not on this test's world, so it is taken out again here.
    SpriteSheets::SetFallbackLoader(nullptr);
}

// After the reset the next Find() runs the kept factory again, which makes two builds: one for
// Load(), one for Find().
TEST_F(SpriteSheetsTest, ClassStateResetDropsBuiltSheetsButKeepsFactories) {
    SpriteSheets::Load("sheet_test_green");
    ClassState::ResetAll();
    EXPECT_FALSE(SpriteSheets::IsLoaded("sheet_test_green"));
    EXPECT_NE(SpriteSheets::Find("sheet_test_green", "idle_0"), nullptr);
    EXPECT_EQ(g_builds, 2);
}
