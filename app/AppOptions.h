#pragma once
#include <cstdint>
#include <string>

namespace app {

// What the command line asks of a run. New flags add a field here and a line in
// ParseCommandLine.
struct AppOptions {
    bool headless = false;
    std::uint32_t seed = 1;
    int frames = 600;  // headless; 0 runs until the game quits
    std::string dataDir, logFile, configFile;
    std::string audioWav;    // headless
    std::string screenshot;  // window
    int screenshotFrame = 30;
    bool quitAfterScreenshot = false;
    int windowWidth = 540, windowHeight = 960;
};

// Fills options from argv. Returns -1 to go on, else the exit code (help shown, or a usage
// error reported).
int ParseCommandLine(int argc, char** argv, AppOptions& options);

}  // namespace app
