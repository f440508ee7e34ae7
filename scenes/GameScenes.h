#pragma once

namespace engine {
class Engine;
}

namespace tsubaro {

// Registers the game's scenes ("Boot", "Splash", "MainMenu", "GameLevel") and the procedural art.
void RegisterGameScenes(engine::Engine& engine);
inline constexpr const char* kBootScene = "Boot";

}  // namespace tsubaro
