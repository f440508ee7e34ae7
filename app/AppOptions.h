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
    std::string dataRoot;  // the installed data files; empty: looked for

    std::string onlineFile;  // a client.json: the web service keys of the run
    std::string audioWav;    // headless
    std::string screenshot;  // window
    int screenshotFrame = 30;
    bool quitAfterScreenshot = false;
    int windowWidth = 540, windowHeight = 960;
    // Headless autoplay: "perfect", "human" or "idle"; empty runs the scene without a player.
    std::string autoplay;
    int runs = 1;
    int maxTurns = 0;
    std::string trace;        // JSON Lines of the run's game events
    bool unpaced = false;     // window: fixed steps as fast as it can draw (screenshots, demos)
    std::string scene;        // where Boot moves on to; empty: its default
    std::string record;       // every duel of the session is recorded into this file
    std::string replay;       // a recording to play back (headless, or in a window)
    std::string verifyRun;    // a recording to replay and report on, as one JSON line
    bool verifyRuns = false;  // the same for each recording read from standard input
};

// Fills options from argv. Returns -1 to go on, else the exit code (help shown, or a usage
// error reported).
int ParseCommandLine(int argc, char** argv, AppOptions& options);

}  // namespace app
