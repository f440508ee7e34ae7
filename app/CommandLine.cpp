#include <CLI/CLI.hpp>
#include <cstdio>
#include <regex>

#include "app/AppOptions.h"

namespace app {

int ParseCommandLine(int argc, char** argv, AppOptions& o) {
    CLI::App cli{"Tsubaro: a ninja against an endless line of samurai"};
    std::string windowSize;
    cli.add_flag("--headless", o.headless, "Run without a window, on the fixed frame step");
    cli.add_option("--seed", o.seed, "Seed of the random generator");
    cli.add_option("--frames", o.frames, "Frames of a headless run (0: until the game quits)")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--data-dir", o.dataDir, "Where the settings store lives");
    cli.add_option("--log-file", o.logFile, "Also write the debug log to this file");
    cli.add_option("--config", o.configFile, "The game's config file")->check(CLI::ExistingFile);
    cli.add_option("--online", o.onlineFile,
                   "Web service settings (a client.json) over the config's")
        ->check(CLI::ExistingFile);
    cli.add_option("--audio-wav", o.audioWav, "Headless: mix the run's sound into this WAV file");
    cli.add_option("--screenshot", o.screenshot, "Window: save the window as a PNG file");
    cli.add_option("--screenshot-frame", o.screenshotFrame, "The frame the screenshot shows")
        ->check(CLI::PositiveNumber);
    cli.add_flag("--quit-after-screenshot", o.quitAfterScreenshot,
                 "Quit once the screenshot is saved");
    cli.add_option("--autoplay", o.autoplay,
                   "Play through touches (perfect, human, idle); headless, or a demo in the window")
        ->check(CLI::IsMember({"perfect", "human", "idle"}));
    cli.add_option("--runs", o.runs, "Autoplay: runs to play, replaying from the game-over screen")
        ->check(CLI::PositiveNumber);
    cli.add_option("--max-turns", o.maxTurns, "Autoplay: stop answering once this turn is reached")
        ->check(CLI::NonNegativeNumber);
    cli.add_flag("--unpaced", o.unpaced,
                 "Window: step the fixed frame time as fast as frames draw (screenshots)");
    cli.add_option("--scene", o.scene, "Scene that Boot moves on to (DevOptions, SignUp, ...)");
    cli.add_option("--trace", o.trace, "Write the run's game events to this JSON Lines file");
    cli.add_option("--window-size", windowSize, "Window size in pixels, WIDTHxHEIGHT (540x960)");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }
    if (!windowSize.empty()) {
        std::smatch m;
        if (!std::regex_match(windowSize, m, std::regex(R"((\d{2,5})x(\d{2,5}))"))) {
            std::fprintf(stderr, "--window-size: expected WIDTHxHEIGHT, got %s\n",
                         windowSize.c_str());
            return 2;
        }
        o.windowWidth = std::stoi(m[1]);
        o.windowHeight = std::stoi(m[2]);
    }
    return -1;
}

}  // namespace app
