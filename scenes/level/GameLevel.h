#pragma once

namespace engine {
class Engine;
}

namespace tsubaro {

// Builds the duel scene "GameLevel": scenery, fighters, the dealer and its eleven actions,
// the HUD, the effects, the game-over screen, and the wiring of one turn (GameLevelWiring.cpp).
void BuildGameLevel(engine::Engine& engine);

}  // namespace tsubaro
