#pragma once
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace app_test {

// What the game binary printed (standard output and error) and how it ended.
struct GameRun {
    int exitCode = -1;
    std::string output;
};

// Runs a shell command line with no display and no audio device.
inline GameRun RunProgram(const std::string& commandLine) {
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy " + commandLine + " 2>&1";
    GameRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 512> buffer;
    while (std::fgets(buffer.data(), buffer.size(), pipe)) run.output += buffer.data();
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Runs the game binary with these arguments.
inline GameRun RunGame(const std::string& args) {
    return RunProgram("'" + std::string(TSUBARO_BINARY) + "' " + args);
}

}  // namespace app_test
