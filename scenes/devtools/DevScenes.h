#pragma once

namespace engine {
class Engine;
}

namespace tsubaro {

// The developer tools' scenes: the schedule editor "DevOptions", the tester's sign-up "SignUp"
// and the vibration maker "PruebaVibraciones". No game scene leads to them.
void RegisterDevScenes(engine::Engine& engine);
void BuildDevOptions(engine::Engine& engine);
void BuildSignUp(engine::Engine& engine);
void BuildVibrationMaker(engine::Engine& engine);

inline constexpr const char* kDevOptionsScene = "DevOptions";
inline constexpr const char* kSignUpScene = "SignUp";
inline constexpr const char* kVibrationMakerScene = "PruebaVibraciones";

}  // namespace tsubaro
