#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/storage/Settings.h"

int main(int argc, char** argv) {
    CLI::App app{"Tsubaro: a ninja against an endless line of samurai"};
    bool headless = false;
    unsigned seed = 1;
    int frames = 600;
    std::string dataDir, logFile;
    app.add_flag("--headless", headless, "Run without a window, on the fixed frame step");
    app.add_option("--seed", seed, "Seed of the random generator");
    app.add_option("--frames", frames, "Frames to simulate in a headless run")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--data-dir", dataDir, "Where the settings store lives");
    app.add_option("--log-file", logFile, "Also write the debug log to this file");
    CLI11_PARSE(app, argc, argv);

    if (!logFile.empty() && !engine::Debug::OpenFile(logFile)) {
        std::fprintf(stderr, "error: cannot open log file %s\n", logFile.c_str());
        return 2;
    }
    engine::EngineConfig config;
    config.seed = seed;
    engine::Engine eng(config);
    std::string dir = dataDir.empty() ? engine::DefaultDataDirectory() : dataDir;
    eng.SetSettings(engine::Settings::Open(dir + "/settings.db"));
    eng.RegisterScene("Empty", [](engine::Engine&) {});
    eng.LoadSceneImmediate("Empty");
    eng.StepFrames(frames);
    std::printf("tsubaro: ran %d headless frames of an empty scene (seed %u); no game yet\n",
                frames, seed);
    return 0;
}
