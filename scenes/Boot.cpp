#include "scenes/Boot.h"

#include <string>

#include "engine/core/ClassState.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "framework/PersistentDataContainer.h"
#include "framework/audio/AudioManagerBuilder.h"
#include "framework/trace/SceneTrace.h"
#include "framework/vibration/VibrationManager.h"
#include "online/OnlineSettings.h"
#include "online/seasons/SeasonNumberManager.h"
#include "scenes/level/LevelAssets.h"

namespace tsubaro {

namespace {
// Moves on to the next scene once the persistent objects are up.
class SceneLoader : public engine::Component {
public:
    std::string m_next;
    void Start() override { engine::Engine::Current().LoadScene(m_next); }
};

std::string s_nextOverride;
engine::ClassState::Registrar s_reset{[] { s_nextOverride.clear(); }};
}  // namespace

void BuildBoot(engine::Engine& engine, const char* next) {
    Velmora_Utils::AudioManagement::BuildGameAudioManager(engine);
    engine::GameObject* vibe = engine.CreateObject("VibrationManager");
    vibe->AddComponent<Velmora_Utils::VibrationModule::VibrationManager>()->m_vibrationsContainer =
        &Velmora_Utils::VibrationModule::VibrationsContainer::Game();
    // The duel's events and variables are created here, once, and kept for the run.
    LevelAssets::Get();
    engine::GameObject* data = engine.CreateObject("PersistentData");
    data->AddComponent<Velmora_Utils::PersistentDataContainer>();
    data->AddComponent<Velmora_Utils::SceneTrace>();
    // The season is asked once per run, from here, so the answer is in before the menu opens.
    if (Velmora::Tsubaro::OnlineSettings::Current()) {
        engine::GameObject* season = engine.CreateObject("SeasonNumberManager");
        engine::DontDestroyOnLoad(season);
        season->AddComponent<Velmora::Tsubaro::SeasonNumberManager>()->m_currentSeasonNumber =
            &LevelAssets::Get().currentSeasonNumber;
    }
    engine::GameObject* cam = engine.CreateObject("Main Camera");
    cam->transform().SetLocalPosition({0, 0, -10});
    cam->AddComponent<engine::Camera>()->backgroundColor = engine::Color::black();
    engine.CreateObject("Loader")->AddComponent<SceneLoader>()->m_next =
        s_nextOverride.empty() ? next : s_nextOverride;
}

void OverrideBootNext(std::string scene) {
    s_nextOverride = std::move(scene);
}

}  // namespace tsubaro
