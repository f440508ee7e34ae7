#pragma once

namespace engine {
class Engine;
}

namespace tsubaro {

// Tells the run recorder what a duel is: the level's scene, what it takes over from before it
// (the class-wide turn state, the samurai's flag, the duel's shared variables), its score, and
// the action the player is to answer.
void DescribeDuelForRecording(engine::Engine& engine);

}  // namespace tsubaro
