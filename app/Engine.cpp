/*
 * Builds an engine up to, but not including, its first scene, so the caller can still replace the
 * settings store, the next scene or the backends before StartFirstScene. The check of --scene
 * works on a throwaway engine of its own.
 */
#include "engine/core/Engine.h"

#include <cstdio>

#include "app/App.h"
#include "engine/core/DataFolders.h"
#include "engine/storage/Settings.h"
#include "framework/config/GameConfig.h"
#include "online/OnlineStartup.h"
#include "scenes/Scenes.h"

namespace app {

std::unique_ptr<engine::Engine> MakeEngine(const AppOptions& options) {
    engine::EngineConfig config;
    config.seed = options.seed;
    if (!options.configFile.empty()) Velmora_Utils::GameConfig::UseFile(options.configFile);
    if (!options.onlineFile.empty()) Velmora_Utils::GameConfig::UseOnlineFile(options.onlineFile);
    auto eng = std::make_unique<engine::Engine>(config);
    const std::string dir = options.dataDir.empty() ? engine::PlayerFolder() : options.dataDir;
    eng->SetSettings(engine::Settings::Open(dir + "/settings.db"));
    scenes::RegisterScenes(*eng);
    scenes::SetBootNextScene(options.scene);
    Velmora::Tsubaro::StartOnline(*eng);
    return eng;
}

int CheckSceneOption(const AppOptions& options) {
    if (options.scene.empty()) return -1;
    // A bare engine knows the scenes' names: nothing is opened or started for the look.
    engine::Engine bare;
    scenes::RegisterScenes(bare);
    // The first scene is registered too, but it is the one being moved on from, so naming it is
    // refused like an unknown name.
    if (bare.HasScene(options.scene) && options.scene != scenes::FirstScene()) return -1;
    std::fprintf(stderr, "tsubaro: --scene: there is no scene %s to move on to from %s\n",
                 options.scene.c_str(), scenes::FirstScene());
    // The same code as a usage error in ParseCommandLine.
    return 2;
}

void StartFirstScene(engine::Engine& engine) {
    engine.LoadSceneImmediate(scenes::FirstScene());
}

}  // namespace app
