#include "scenes/Scenes.h"

#include "engine/core/Engine.h"
#include "scenes/PlatformCheck.h"

namespace scenes {

void RegisterScenes(engine::Engine& engine) {
    engine.RegisterScene(kPlatformCheck, BuildPlatformCheck);
}

const char* FirstScene() {
    return kPlatformCheck;
}

}  // namespace scenes
