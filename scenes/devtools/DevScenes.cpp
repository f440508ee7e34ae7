/*
 * Ties each developer scene's name to the function that builds it, so the engine can build it by
 * name.
 */
#include "scenes/devtools/DevScenes.h"

#include "engine/core/Engine.h"

namespace tsubaro {

void RegisterDevScenes(engine::Engine& engine) {
    engine.RegisterScene(kDevOptionsScene, BuildDevOptions);
    engine.RegisterScene(kSignUpScene, BuildSignUp);
    engine.RegisterScene(kVibrationMakerScene, BuildVibrationMaker);
}

}  // namespace tsubaro
