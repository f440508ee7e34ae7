/*
 * Copies the built binary and its share folder into a scratch tree and runs the copy headless,
 * first with its data beside it, then with that data deleted.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "GameProcess.h"

namespace fs = std::filesystem;

// A built game carries its data beside it: copied anywhere, it plays; without its data it says
// where it looked, in one line.
TEST(Relocation, ACopiedBuildTreePlaysAndOneWithoutItsDataSaysWhereItLooked) {
    // Two levels up from the binary is the build root, the folder that holds both app/ and share/.
    const fs::path built = fs::path(TSUBARO_BINARY).parent_path().parent_path();
    // The process id keeps runs at the same time apart; a tree left by an earlier run with that id
    // is cleared first.
    const fs::path moved =
        fs::temp_directory_path() / ("tsubaro-moved-" + std::to_string(::getpid()));
    fs::remove_all(moved);
    fs::create_directories(moved / "app");
    fs::copy_file(TSUBARO_BINARY, moved / "app/tsubaro");
    fs::copy(built / "share", moved / "share", fs::copy_options::recursive);
    const std::string game = (moved / "app/tsubaro").string();
    const std::string player = (moved / "player").string();

    // With the variable unset and the search path pointed at /nowhere, data installed elsewhere on
    // the machine cannot stand in for the copied share folder.
    app_test::GameRun run = app_test::RunProgram(
        "env -u TSUBARO_DATA_ROOT XDG_DATA_DIRS=/nowhere '" + game +
        "' --headless --autoplay perfect --max-turns 3 --data-dir '" + player + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("score"), std::string::npos) << run.output;

    fs::remove_all(moved / "share");
    run = app_test::RunProgram("env -u TSUBARO_DATA_ROOT XDG_DATA_DIRS=/nowhere '" + game +
                               "' --headless --data-dir '" + player + "'");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("the game's data files are not installed: no config/game.json in " +
                              (moved / "share/tsubaro").string()),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("/nowhere/tsubaro"), std::string::npos) << run.output;
    fs::remove_all(moved);
}
