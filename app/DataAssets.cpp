#include <cstdio>
#include <exception>
#include <filesystem>

#include "app/App.h"
#include "duel/TimeScaleChanges.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioProject.h"
#include "engine/core/DataFolders.h"
#include "framework/audio/SceneAudiosContainer.h"
#include "framework/config/GameConfig.h"
#include "framework/vibration/VibrationsContainer.h"

namespace app {

// Every data asset the scenes read, loaded before the first frame: a damaged one stops the
// run at once with its path and fault, rather than in the middle of a scene.
bool CheckDataAssets(const AppOptions& options) {
    bool ok = true;
    auto check = [&ok](auto&& load) {
        try {
            load();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tsubaro: error: %s\n", e.what());
            ok = false;
        }
    };
    check([&] {
        if (!options.configFile.empty()) Velmora_Utils::GameConfig::UseFile(options.configFile);
        Velmora_Utils::GameConfig::Game();
    });
    const auto& schedule = Velmora::Tsubaro::TimeScaleChanges::Game();
    for (const std::string& problem : schedule.problems)
        std::fprintf(stderr, "tsubaro: error: %s\n", problem.c_str());
    ok = ok && schedule.ok();
    check([] { Velmora_Utils::VibrationModule::VibrationsContainer::Game(); });
    check([] { Velmora_Utils::AudioManagement::GameSceneAudiosContainers(); });
    check([] { engine::AudioProject::Game(); });
    check([] {
        namespace fs = std::filesystem;
        for (const auto& file : fs::directory_iterator(engine::DataPath("anim")))
            if (file.path().extension() == ".json")
                engine::AnimatorController::Load(file.path().string());
    });
    return ok;
}

}  // namespace app
