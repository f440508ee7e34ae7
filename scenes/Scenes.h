#pragma once

namespace engine {
class Engine;
}

namespace scenes {

// Every scene of the game, registered by name with the engine.
void RegisterScenes(engine::Engine& engine);
// The scene a run starts in.
const char* FirstScene();

}  // namespace scenes
