#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scenes/autoplay/Autoplayer.h"

namespace engine {
class Engine;
}

namespace tsubaro {

struct AutoplayOptions {
    Autoplayer::Mode mode = Autoplayer::Mode::Perfect;
    std::uint32_t seed = 1;
    int runs = 1;
    int maxTurns = 0;  // 0: no cap; else the player stops answering once this turn is reached
    int maxFramesPerRun = 60 * 60 * 60;
    float frameTime = 1.0f / 60;
    // Between runs and after the last, go back to the main menu through the game-over
    // screen's "Main menu" (and into the next duel through the menu) instead of replaying.
    bool returnToMenu = false;
    int maxFramesToDuel = 60 * 60;  // the splash and the menu, before a run counts its frames
};

struct RunSummary {
    int run = 0;
    int score = 0;
    int samuraiDefeated = 0;
    int turnReached = 0;
    long long frames = 0;
    bool gameOver = false;
};
std::string FormatSummary(const RunSummary& s);

// Plays `runs` runs of the duel on an engine whose first scene is already loaded: from the
// splash through the menu into the duel, then through the game-over screen's replay control
// between runs (or back through the menu). Calls onRun after each run, and onMenu three frames
// into every visit of the main menu.
std::vector<RunSummary> RunAutoplay(engine::Engine& engine, const AutoplayOptions& options,
                                    const std::function<void(const RunSummary&)>& onRun = {},
                                    const std::function<void()>& onMenu = {});

}  // namespace tsubaro
