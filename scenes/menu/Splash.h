#pragma once

namespace engine {
class Engine;
}

namespace tsubaro {

inline constexpr const char* kSplashScene = "Splash";

// The splash: the title art, while "MainMenu" loads behind it with its activation held.
void BuildSplash(engine::Engine& engine);

}  // namespace tsubaro
