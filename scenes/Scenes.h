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
// Readies the pixels of the sheets the first scenes draw when Boot moves on to `nextScene`
// (empty: its own choice): read back from the art cache, else painted. A window runs it on a
// thread while the display opens, and waits for it before anything else touches the art.
void ReadyFirstArt(const std::string& nextScene);

}  // namespace scenes
