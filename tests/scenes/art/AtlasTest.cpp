/*
 * Checks that painted sprite sheets are kept on disk and read back instead of being drawn again.
 * The fixture points the atlas at a temporary folder, and its draw callbacks raise a counter, so
 * an unchanged counter proves that the pixels came from a file. The tests vary the sheet's name,
 * its layout and the kept file itself, and watch the counter together with the number of files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "scenes/art/Atlas.h"

using Velmora::Tsubaro::art::Atlas;
using Velmora::Tsubaro::art::Canvas;

namespace {
// A kept-sheets folder of its own, and the keeping turned off again afterwards.
struct AtlasKeeping : ::testing::Test {
    // The seed and the fixture's address go into the name to keep folders of different runs and
    // tests apart.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("tsubaro-atlas-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    int draws = 0;
    AtlasKeeping() { Atlas::KeepPaintedIn(folder.string()); }
    ~AtlasKeeping() override {
        // The setting is static and would outlive this fixture, so it is cleared before the folder
        // is removed.
        Atlas::KeepPaintedIn("");
        std::filesystem::remove_all(folder);
    }
    // A sheet of two discs; `size` changes the layout.
    std::shared_ptr<const engine::Texture> Sheet(engine::SpriteSheet& sheet, int size = 16) {
        // A new atlas on each call holds no pixels from an earlier one, so a sheet built without
        // drawing must come from the kept file.
        Atlas atlas;
        for (const char* name : {"a", "b"})
            atlas.Add(name, size, size, 16, {0.5f, 0.5f}, [this, size](Canvas& c) {
                // Rises once per sprite painted, so a sheet painted in full adds 2.
                ++draws;
                c.Circle({size / 2.0f, size / 2.0f}, size / 3.0f, engine::Color::red());
            });
        atlas.Build(sheet);
        return sheet.Find("a")->texture;
    }
    std::vector<std::filesystem::path> Files() const {
        std::vector<std::filesystem::path> out;
        // Iterating a folder that does not exist would throw; here that case counts as no files.
        if (std::filesystem::exists(folder))
            for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e);
        return out;
    }
};
}  // namespace

TEST_F(AtlasKeeping, APaintedSheetIsReadBackWhileItsLayoutStaysTheSame) {
    engine::SpriteSheet first{"kept sheet"};
    const std::vector<std::uint8_t> painted = Sheet(first)->rgba();
    EXPECT_EQ(draws, 2);
    ASSERT_EQ(Files().size(), 1u);

    engine::SpriteSheet again{"kept sheet"};
    EXPECT_EQ(Sheet(again)->rgba(), painted);
    EXPECT_EQ(draws, 2);  // read back, not drawn

    engine::SpriteSheet resized{"kept sheet"};
    // Same sheet name with cells of 20 instead of 16, so the first copy no longer fits.
    EXPECT_NE(Sheet(resized, 20)->rgba().size(), painted.size());
    EXPECT_EQ(draws, 4);  // another layout: painted, and kept in place of the first
    ASSERT_EQ(Files().size(), 1u);
    engine::SpriteSheet other{"other sheet"};
    Sheet(other)->rgba();
    EXPECT_EQ(Files().size(), 2u);  // another sheet's copy stays beside it
}

TEST_F(AtlasKeeping, AKeptFileOfTheWrongSizeIsPaintedOverAndNothingIsKeptWithNoFolder) {
    engine::SpriteSheet first{"kept sheet"};
    const std::vector<std::uint8_t> painted = Sheet(first)->rgba();
    ASSERT_EQ(Files().size(), 1u);
    // Leaves nine bytes in place of the pixels, a size that cannot match the sheet.
    std::ofstream(Files()[0], std::ios::binary | std::ios::trunc) << "cut short";
    engine::SpriteSheet again{"kept sheet"};
    EXPECT_EQ(Sheet(again)->rgba(), painted);
    // Two draws for the first sheet and two more because the damaged copy was rejected.
    EXPECT_EQ(draws, 4);
    EXPECT_EQ(std::filesystem::file_size(Files()[0]), painted.size());  // mended

    // The folder is removed only after keeping is off, so finding no files afterwards shows that
    // Build wrote nothing.
    Atlas::KeepPaintedIn("");
    std::filesystem::remove_all(folder);
    engine::SpriteSheet off{"kept sheet"};
    EXPECT_EQ(Sheet(off)->rgba(), painted);
    EXPECT_TRUE(Files().empty());
}
