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

// Runs a command line (as a shell reads it) with no display and no audio device; a run that does
// not end within two minutes is killed and fails the test.
inline GameRun RunProgram(const std::string& commandLine) {
    const std::string command =
        "exec env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy " + commandLine;
    const test_support::Run run =
        test_support::RunToEnd(commandLine, {"/bin/sh", "-c", command}, std::chrono::seconds(120));
    return {run.exit.code, run.output};
}

// Runs the game binary with these arguments.
inline GameRun RunGame(const std::string& args) {
    return RunProgram("'" + std::string(TSUBARO_BINARY) + "' " + args);
}

}  // namespace app_test
