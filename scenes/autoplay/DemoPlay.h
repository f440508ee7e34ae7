#pragma once
#include <cstdint>

#include "scenes/autoplay/Autoplayer.h"

namespace engine {
class Engine;
}

namespace tsubaro {

// The autoplayer as a window's demonstration: it plays through the menu and the duel, replays
// from the game-over screen until `runs` runs have started, then leaves the game-over screen
// to the player. With `maxTurns` above 0 it stops answering once that turn is reached.
class DemoPlay {
public:
    DemoPlay(engine::Engine& engine, Autoplayer::Mode mode, std::uint32_t seed, int runs,
             int maxTurns = 0);

    // Decides and injects the input of the coming frame. Call before every engine step.
    void BeforeFrame();

    int replaysPressed() const { return m_replays; }

private:
    Autoplayer m_player;
    Autoplayer m_idle;
    int m_runs;
    int m_maxTurns;
    int m_replays = 0;
};

}  // namespace tsubaro
