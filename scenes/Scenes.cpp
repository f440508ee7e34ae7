#include "scenes/Scenes.h"

#include "engine/core/Engine.h"
#include "scenes/GameScenes.h"
#include "scenes/PlatformCheck.h"

namespace scenes {

void RegisterScenes(engine::Engine& engine) {
    engine.RegisterScene(kPlatformCheck, BuildPlatformCheck);
    tsubaro::RegisterGameScenes(engine);
}

const char* FirstScene() {
    return tsubaro::kBootScene;
}

}  // namespace scenes
