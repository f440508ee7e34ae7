/*
 * Registers the art, then pairs each scene name with the function that builds it.
 */
#include "scenes/GameScenes.h"

#include "engine/core/Engine.h"
#include "scenes/Boot.h"
#include "scenes/art/GameArt.h"
#include "scenes/level/GameLevel.h"
#include "scenes/menu/MainMenu.h"
#include "scenes/menu/Splash.h"

namespace tsubaro {

void RegisterGameScenes(engine::Engine& engine) {
    Velmora::Tsubaro::RegisterGameArt();
    // The lambda supplies BuildBoot's second argument: Boot moves on to the splash unless an
    // override is set.
    engine.RegisterScene(kBootScene, [](engine::Engine& e) { BuildBoot(e, kSplashScene); });
    engine.RegisterScene(kSplashScene, BuildSplash);
    engine.RegisterScene("GameLevel", BuildGameLevel);
    engine.RegisterScene("MainMenu", BuildMainMenu);
}

}  // namespace tsubaro
