#include "scenes/Scenes.h"

#include "engine/core/Engine.h"
#include "scenes/Boot.h"
#include "scenes/GameScenes.h"
#include "scenes/PlatformCheck.h"
#include "scenes/art/GameArt.h"
#include "scenes/devtools/DevScenes.h"
#include "scenes/menu/Splash.h"
#include "scenes/recording/DuelRecording.h"

namespace scenes {

void RegisterScenes(engine::Engine& engine) {
    engine.RegisterScene(kPlatformCheck, BuildPlatformCheck);
    tsubaro::RegisterGameScenes(engine);
    tsubaro::RegisterDevScenes(engine);
    tsubaro::DescribeDuelForRecording(engine);
}

const char* FirstScene() {
    return tsubaro::kBootScene;
}

void SetBootNextScene(const std::string& name) {
    tsubaro::OverrideBootNext(name);
}

void ReadyFirstArt(const std::string& nextScene) {
    // The splash shows the menu's sheet, and the menu after it the same sheet. A scene asked
    // for on the command line paints its own art when it first shows.
    if (!nextScene.empty() && nextScene != tsubaro::kSplashScene) return;
    Velmora::Tsubaro::RegisterGameArt();
    if (const engine::SpriteSheet* sheet = engine::SpriteSheets::Load(Velmora::Tsubaro::kSheetMenu))
        for (const engine::Sprite* sprite : sheet->sprites())
            if (sprite->texture) sprite->texture->Prepare();
}

}  // namespace scenes
