#include "scenes/Boot.h"

#include <string>

#include "engine/core/ClassState.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "framework/PersistentDataContainer.h"
#include "framework/audio/AudioManagerBuilder.h"
#include "framework/vibration/VibrationManager.h"
#include "scenes/level/LevelAssets.h"
#include "scenes/level/LevelKit.h"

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

class PlayControl : public engine::Component {
public:
    void Play() { engine::Engine::Current().LoadScene("GameLevel"); }
};
}  // namespace

void BuildBoot(engine::Engine& engine, const char* next) {
    Velmora_Utils::AudioManagement::BuildGameAudioManager(engine);
    engine::GameObject* vibe = engine.CreateObject("VibrationManager");
    vibe->AddComponent<Velmora_Utils::VibrationModule::VibrationManager>()->m_vibrationsContainer =
        &Velmora_Utils::VibrationModule::VibrationsContainer::Game();
    // The duel's events and variables are created here, once, and kept for the run.
    LevelAssets::Get();
    engine.CreateObject("PersistentData")->AddComponent<Velmora_Utils::PersistentDataContainer>();
    engine::GameObject* cam = engine.CreateObject("Main Camera");
    cam->transform().localPosition = {0, 0, -10};
    cam->AddComponent<engine::Camera>()->backgroundColor = engine::Color::black();
    engine.CreateObject("Loader")->AddComponent<SceneLoader>()->m_next =
        s_nextOverride.empty() ? next : s_nextOverride;
}

void OverrideBootNext(std::string scene) {
    s_nextOverride = std::move(scene);
}

void BuildMainMenuStandIn(engine::Engine& engine) {
    engine::GameObject* cam = engine.CreateObject("Main Camera");
    cam->transform().localPosition = {0, 0, -10};
    cam->AddComponent<engine::Camera>()->backgroundColor = {0.12f, 0.1f, 0.16f, 1};
    engine::GameObject* canvas = engine.CreateObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    engine::GameObject* title = kit::Obj("Title", canvas);
    kit::Box(title, {0.5f, 0.5f}, {0, 400}, {1000, 200});
    kit::TextOf(title, "TSUBARO", 160, engine::TextAnchor::MiddleCenter, {1, 0.3f, 0.25f, 1})
        ->bold = true;
    engine::GameObject* play = kit::Obj("PlayButton", canvas);
    kit::Box(play, {0.5f, 0.5f}, {0, -100}, {560, 170});
    kit::ImageOf(play, {0.75f, 0.2f, 0.15f, 1}, nullptr, true);
    auto* control = play->AddComponent<PlayControl>();
    play->AddComponent<engine::Button>()->onClick.Add(control, &PlayControl::Play);
    engine::GameObject* label = kit::Obj("Label", play);
    kit::Box(label, {0.5f, 0.5f}, {0, 0}, {540, 150});
    kit::TextOf(label, "Play", 80, engine::TextAnchor::MiddleCenter)->bold = true;
}

}  // namespace tsubaro
