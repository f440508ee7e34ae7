#pragma once
#include <string>

namespace engine {
class Engine;
}

namespace tsubaro {

// The first scene of a run: creates what persists for the whole run (the audio manager,
// the vibration manager, the container of the duel's data) and moves on to `next`.
// Replays never come back here, so none of it is ever created twice.
void BuildBoot(engine::Engine& engine, const char* next);
// A developer's choice of where Boot moves on to instead of `next` (empty: `next`), for the
// rest of the run.
void OverrideBootNext(std::string scene);

}  // namespace tsubaro
