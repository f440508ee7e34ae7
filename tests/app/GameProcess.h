#pragma once
#include <chrono>
#include <string>

#include "support/ChildProcess.h"

namespace app_test {

// What the game binary printed (standard output and error) and how it ended.
struct GameRun {
    int exitCode = -1;
    std::string output;
};

// Runs the game binary with no display and no audio device, with these arguments (as a shell
// reads them); a run that does not end within two minutes is killed and fails the test.
inline GameRun RunGame(const std::string& args) {
    const std::string command = "exec env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy '" +
                                std::string(TSUBARO_BINARY) + "' " + args;
    const test_support::Run run = test_support::RunToEnd(
        "tsubaro " + args, {"/bin/sh", "-c", command}, std::chrono::seconds(120));
    return {run.exit.code, run.output};
}

}  // namespace app_test
