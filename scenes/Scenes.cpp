#include "scenes/Scenes.h"

#include "engine/core/Engine.h"
#include "scenes/Boot.h"
#include "scenes/GameScenes.h"
#include "scenes/PlatformCheck.h"
#include "scenes/devtools/DevScenes.h"

namespace scenes {

void RegisterScenes(engine::Engine& engine) {
    engine.RegisterScene(kPlatformCheck, BuildPlatformCheck);
    tsubaro::RegisterGameScenes(engine);
    tsubaro::RegisterDevScenes(engine);
}

const char* FirstScene() {
    return tsubaro::kBootScene;
}

void SetBootNextScene(const std::string& name) {
    tsubaro::OverrideBootNext(name);
}

}  // namespace scenes
