#pragma once
#include <string>

namespace engine {
class Engine;
}

namespace scenes {

// Every scene of the game, registered by name with the engine.
void RegisterScenes(engine::Engine& engine);
// The scene a run starts in.
const char* FirstScene();
// The scene the first one moves on to instead of its own choice (empty: its own choice).
void SetBootNextScene(const std::string& name);

}  // namespace scenes
