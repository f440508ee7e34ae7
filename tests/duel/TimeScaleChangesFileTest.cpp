/*
 * Saves turn schedules to disk and loads them again, checking the text and the values both ways.
 * The first test round-trips a schedule built in memory, then tries to save one holding a NaN over
 * it. The second points the process at a temporary player folder and follows which path the game
 * picks before and after a save there. Each test puts the process id in its path, so runs in
 * parallel processes don't share files.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "duel/TimeScaleChangesFile.h"
#include "engine/core/DataFolders.h"

using namespace Velmora::Tsubaro;

namespace {
// A file that can't be opened gives an empty string, not an error, so callers that compare
// contents must rule out empty text themselves.
std::string Read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
// Stricter than ==, which takes 0.0f and -0.0f for equal.
bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
}  // namespace

TEST(TimeScaleChangesFile, TheWrittenFileReadsBackBitForBitInItsShortestNumbers) {
    TimeScaleChanges s;
    s.m_turnsLimit = 7;
    // As a float, 0.1f + 0.2f is the same value as 0.3f, so the text must say 0.3. Widened to
    // double, 33.3f would print as 33.29999..., which the search for "33.3," would miss.
    s.m_changes = {{1, 0, {1.0f, 1.05f, 0.1f + 0.2f}}, {5, 12.5f, {1.25f}}, {9, 33.3f, {2}}};
    const std::string path =
        ::testing::TempDir() + "/schedule-" + std::to_string(::getpid()) + ".json";
    std::string error;
    ASSERT_TRUE(SaveTimeScaleChanges(s, path, error)) << error;
    const std::string text = Read(path);
    EXPECT_NE(text.find("\"m_timeScales\": [1, 1.05, 0.3]"), std::string::npos) << text;
    EXPECT_NE(text.find("\"m_blockProbability\": 12.5"), std::string::npos) << text;
    EXPECT_NE(text.find("33.3,"), std::string::npos) << text;

    ScheduleLoad load = LoadTimeScaleChanges(path);
    ASSERT_TRUE(load.ok()) << load.problems[0];
    EXPECT_EQ(load.asset.m_turnsLimit, 7);
    // Stops here on a mismatch, since the loop indexes both lists by the first one's size.
    ASSERT_EQ(load.asset.m_changes.size(), s.m_changes.size());
    for (std::size_t i = 0; i < s.m_changes.size(); ++i) {
        const TimeScaleChange &a = s.m_changes[i], &b = load.asset.m_changes[i];
        EXPECT_EQ(a.m_turn, b.m_turn);
        EXPECT_TRUE(SameBits(a.m_blockProbability, b.m_blockProbability)) << i;
        ASSERT_EQ(a.m_timeScales.size(), b.m_timeScales.size());
        for (std::size_t j = 0; j < a.m_timeScales.size(); ++j)
            EXPECT_TRUE(SameBits(a.m_timeScales[j], b.m_timeScales[j])) << i << "," << j;
    }
    EXPECT_EQ(load.asset.ToJson(), text) << "written again, the same bytes";

    // A number JSON cannot hold: refused, and the file stays as it was.
    TimeScaleChanges bad = s;
    // Index 1 is the change for turn 5; the error counts entries from zero.
    bad.m_changes[1].m_timeScales.push_back(std::nanf(""));
    EXPECT_FALSE(SaveTimeScaleChanges(bad, path, error));
    EXPECT_NE(error.find("entry 1"), std::string::npos) << error;
    EXPECT_EQ(Read(path), text);
    std::filesystem::remove(path);
}

// The editor writes the player's copy, in a folder made for it; from then on the game reads that
// copy, and the installed schedule is never rewritten.
TEST(TimeScaleChangesFile, TheEditorsFileIsThePlayersCopyWhichTheGameThenPrefers) {
    const std::filesystem::path player =
        std::filesystem::temp_directory_path() / ("tsubaro-player-" + std::to_string(::getpid()));
    std::filesystem::remove_all(player);
    const std::string before = engine::PlayerFolder();
    engine::UsePlayerFolder(player.string());
    const std::string installed = engine::DataPath("schedule/time_scale_changes.json");
    const std::string installedText = Read(installed);
    // Without this, a missing installed file would let the final comparison pass on two empty
    // strings.
    ASSERT_FALSE(installedText.empty()) << installed;
    EXPECT_EQ(TimeScaleChanges::GamePath(), installed) << "no copy of the player's yet";

    ScheduleLoad load = LoadTimeScaleChanges(installed);
    ASSERT_TRUE(load.ok());
    // Makes the limit differ from the installed one, so the limit loaded through GamePath shows
    // which file was read.
    load.asset.m_turnsLimit += 3;
    std::string error;
    const std::string own = TimeScaleChanges::PlayerPath();
    EXPECT_EQ(own, (player / "schedule/time_scale_changes.json").string());
    ASSERT_TRUE(SaveTimeScaleChanges(load.asset, own, error)) << error;

    EXPECT_EQ(TimeScaleChanges::GamePath(), own);
    EXPECT_EQ(LoadTimeScaleChanges(TimeScaleChanges::GamePath()).asset.m_turnsLimit,
              load.asset.m_turnsLimit);
    EXPECT_EQ(Read(installed), installedText);
    // The player folder is process-wide state, so the earlier one is put back for later tests.
    engine::UsePlayerFolder(before);
    std::filesystem::remove_all(player);
}
