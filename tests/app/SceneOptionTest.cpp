/*
 * Runs the game headless with --scene and checks how each name ends: a scene that can follow Boot
 * plays its frames and exits 0, while an unknown name or Boot itself exits 2 with a message. The
 * runs share one store, which is deleted at the end.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "GameProcess.h"

namespace {

using SceneRun = app_test::GameRun;

// A store of its own: other runs on the machine share the temporary folder.
std::string DataDir() {
    // The process id is the same for the whole test, so each call gives the same path.
    return ::testing::TempDir() + "/tsubaro-scene-option-" + std::to_string(::getpid());
}

SceneRun Headless(const std::string& args) {
    return app_test::RunGame("--headless --data-dir '" + DataDir() + "' " + args);
}

}  // namespace

TEST(SceneOption, BootMovesOnToTheNamedSceneAndAnUnknownNameIsAUsageError) {
    struct Case {
        const char* args;
        int exitCode;
        const char* shows;
    } cases[] = {
        {"--scene DevOptions --frames 5 --log-file /dev/null", 0, "ran 5 headless frames"},
        {"--scene PruebaVibraciones --frames 5", 0, "ran 5 headless frames"},
        {"--scene Nowhere --frames 5", 2, "--scene: there is no scene Nowhere"},
        {"--scene Boot --frames 5", 2, "--scene: there is no scene Boot to move on to"},
    };
    for (const Case& c : cases) {
        SceneRun run = Headless(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.shows), std::string::npos) << c.args << "\n" << run.output;
    }
    std::filesystem::remove_all(DataDir());
}
