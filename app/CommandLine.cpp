/*
 * Binds command line options to fields of AppOptions through CLI11, so parsing writes the caller's
 * struct directly and a field whose option is absent keeps its default. Checks run on the raw text
 * before it is converted, which keeps a bad value's message to one readable line. The window size
 * is the exception: it is taken as text and split only after the parse has succeeded. A result of
 * -1 lets the run go on; help and usage errors end it with an exit code.
 */
#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <limits>
#include <regex>

#include "app/AppOptions.h"

namespace app {

namespace {
// A whole number from `least` to `most`, written in decimal and nothing else. The message is
// one line a player can read, whatever was typed.
CLI::Validator WholeNumber(long long least, long long most) {
    // Built here and captured by value, because the returned validator runs after this call has
    // ended.
    const std::string range = std::to_string(least) + " to " + std::to_string(most);
    return CLI::Validator(
        [least, most, range](std::string& text) -> std::string {
            long long v = 0;
            const char* end = text.data() + text.size();
            auto [ptr, ec] = std::from_chars(text.data(), end, v);
            // The whole text must be used up: "12x" stops at the x, and "+5" or " 5" fails at its
            // first character. A number too big for long long sets ec, while -1 parses but falls
            // below a least of 0.
            if (text.empty() || ec != std::errc() || ptr != end || v < least || v > most) {
                const std::string shown = text.size() > 24 ? text.substr(0, 24) + "..." : text;
                return "expected a whole number from " + range + ", got \"" + shown + "\"";
            }
            // CLI11 takes an empty message as accepted.
            return {};
        },
        "INT in " + range);
}

const CLI::Validator kNotEmpty(
    [](std::string& text) -> std::string { return text.empty() ? "must not be empty" : ""; },
    "TEXT");

// Smaller than this a portrait window shows nothing readable; larger than any display.
constexpr int kLeastWindowSide = 64;
constexpr int kMostWindowSide = 16384;
}  // namespace

int ParseCommandLine(int argc, char** argv, AppOptions& o) {
    CLI::App cli{"Tsubaro: a ninja against an endless line of samurai"};
    std::string windowSize;
    constexpr long long kIntMost = std::numeric_limits<int>::max();
    cli.add_flag("--headless", o.headless, "Run without a window, on the fixed frame step");
    cli.add_option("--seed", o.seed, "Seed of the random generator")
        ->check(WholeNumber(0, std::numeric_limits<std::uint32_t>::max()));
    cli.add_option("--frames", o.frames, "Frames of a headless run (0: until the game quits)")
        ->check(WholeNumber(0, kIntMost));
    cli.add_option("--data-dir", o.dataDir,
                   "The player's folder: the settings store and the edited schedule")
        ->check(kNotEmpty);
    cli.add_option("--data-root", o.dataRoot,
                   "Where the game's data files are (default: beside the program, then "
                   "XDG_DATA_DIRS)")
        ->check(CLI::ExistingDirectory);
    cli.add_option("--log-file", o.logFile, "Also write the debug log to this file")
        ->check(kNotEmpty);
    cli.add_option("--config", o.configFile, "The game's config file")->check(CLI::ExistingFile);
    cli.add_option("--online", o.onlineFile,
                   "Web service settings (a client.json) over the config's")
        ->check(CLI::ExistingFile);
    cli.add_option("--audio-wav", o.audioWav, "Headless: mix the run's sound into this WAV file")
        ->check(kNotEmpty);
    cli.add_option("--screenshot", o.screenshot, "Window: save the window as a PNG file")
        ->check(kNotEmpty);
    cli.add_option("--screenshot-frame", o.screenshotFrame, "The frame the screenshot shows")
        ->check(WholeNumber(1, kIntMost));
    cli.add_flag("--quit-after-screenshot", o.quitAfterScreenshot,
                 "Quit once the screenshot is saved");
    // RunHeadless dereferences the result of Autoplayer::ParseMode without testing it, so this
    // list must hold no word that ParseMode does not know.
    cli.add_option("--autoplay", o.autoplay,
                   "Play through touches (perfect, human, idle); headless, or a demo in the window")
        ->check(CLI::IsMember({"perfect", "human", "idle"}));
    cli.add_option("--runs", o.runs, "Autoplay: runs to play, replaying from the game-over screen")
        ->check(WholeNumber(1, kIntMost));
    cli.add_option("--max-turns", o.maxTurns,
                   "Autoplay: stop answering once this turn is reached (lifts the frame cap)")
        ->check(WholeNumber(0, kIntMost));
    cli.add_flag("--unpaced", o.unpaced,
                 "Window: step the fixed frame time as fast as frames draw (screenshots)");
    // The name is not looked up here: CheckSceneOption does that, since it takes an engine with
    // its scenes registered.
    cli.add_option("--scene", o.scene, "Scene that Boot moves on to (DevOptions, SignUp, ...)")
        ->check(kNotEmpty);
    cli.add_option("--trace", o.trace, "Write the run's game events to this JSON Lines file")
        ->check(kNotEmpty);
    cli.add_option("--record", o.record, "Record every duel of this session into this file")
        ->check(kNotEmpty);
    cli.add_option("--replay", o.replay,
                   "Play back the duels of a recording (headless with --headless, else in a "
                   "window at the recorded pace)")
        ->check(CLI::ExistingFile);
    // Only an empty path is refused here. A missing file gets as far as VerifyRun, which answers
    // it with a JSON line on standard output, as it does a damaged recording.
    cli.add_option("--verify-run", o.verifyRun,
                   "Replay one recorded duel headless, offline, and print what it came to as "
                   "one JSON line")
        ->check(kNotEmpty);
    cli.add_flag("--verify-runs", o.verifyRuns,
                 "As --verify-run, for each recording on standard input (its length in 4 bytes, "
                 "little-endian, then its bytes), one numbered line each");
    CLI::Option* windowSizeOption = cli.add_option("--window-size", windowSize,
                                                   "Window size in pixels, WIDTHxHEIGHT (540x960)");
    // The help exceptions derive from ParseError, so they are caught first; behind it they would
    // be reported as usage errors with code 2. For them exit prints the help and returns 0.
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "tsubaro: %s (see --help)\n", e.what());
        return 2;
    }
    // Asks whether the option was given, not whether its text is empty, so an empty size is
    // refused instead of passing for the default.
    if (windowSizeOption->count() > 0) {
        std::smatch m;
        // At most six digits a side keeps stoi within int: 999999 fits the pattern and is refused
        // by the range below, as is the 50 of 50x960.
        bool ok = std::regex_match(windowSize, m, std::regex(R"(([0-9]{1,6})x([0-9]{1,6}))"));
        if (ok) {
            o.windowWidth = std::stoi(m[1]);
            o.windowHeight = std::stoi(m[2]);
            for (int side : {o.windowWidth, o.windowHeight})
                ok = ok && side >= kLeastWindowSide && side <= kMostWindowSide;
        }
        if (!ok) {
            const std::string shown =
                windowSize.size() > 24 ? windowSize.substr(0, 24) + "..." : windowSize;
            std::fprintf(stderr,
                         "tsubaro: --window-size: expected WIDTHxHEIGHT, each from %d to %d "
                         "pixels, got \"%s\" (see --help)\n",
                         kLeastWindowSide, kMostWindowSide, shown.c_str());
            return 2;
        }
    }
    return -1;
}

}  // namespace app
