/*
 * Runs the menu's passage into the duel. At start it plays two audio events and applies the stored
 * volumes. A request to play either opens the how-to-play panel or goes on through ToGameLevel,
 * depending on a stored flag. ToGameLevel saves that flag, swaps the listed objects and starts a
 * routine that loads the scene in the background and shows it after the fade.
 */
#include "frontend/Play.h"

#include "engine/core/Engine.h"
#include "engine/storage/Settings.h"
#include "engine/tween/TweenService.h"
#include "framework/audio/AudioManager.h"

namespace Velmora::Tsubaro {

using Velmora_Utils::AudioManagement::AudioManager;

namespace {
constexpr const char* kHowToPlayKey = "HowToPlay_IsOn";
}

void Play::Start() {
    if (AudioManager* audio = AudioManager::Instance) {
        audio->PlayEvent(m_ostEvent);
        audio->PlayEvent(m_rainEvent);
        auto& store = engine::Settings::Current();
        // A volume that was never stored is skipped, so the audio manager keeps its own value.
        for (const char* key : {"vol_ost", "vol_fx"})
            if (store.HasKey(key)) audio->SetParam(key, store.GetFloat(key));
    }
}

void Play::TryGoToGameLevel() {
    auto& store = engine::Settings::Current();
    // Without a stored flag the panel counts as wanted, so a first play writes 1 and stops at the
    // panel below.
    if (!store.HasKey(kHowToPlayKey)) store.SetInt(kHowToPlayKey, 1);
    if (store.GetInt(kHowToPlayKey) == 1) {
        if (m_howToPlayPanel) m_howToPlayPanel->SetActive(true);
        return;
    }
    ToGameLevel(false);
}

void Play::ShowHowToPlay() {
    engine::Settings::Current().SetInt(kHowToPlayKey, 1);
    if (m_howToPlayPanel) m_howToPlayPanel->SetActive(true);
}

void Play::ToGameLevel(bool howToPlayOn) {
    engine::Settings::Current().SetInt(kHowToPlayKey, howToPlayOn ? 1 : 0);
    for (engine::GameObject* o : m_objectsToDeactivate)
        if (o) o->SetActive(false);
    for (engine::GameObject* o : m_objectsToActivate)
        if (o) o->SetActive(true);
    StartRoutine(LoadAndGo());
}

void Play::PlaySoundConfirm() {
    if (AudioManager::Instance) AudioManager::Instance->PlayEventOneShot(m_confirmEvent);
}

engine::Routine Play::LoadAndGo() {
    std::shared_ptr<engine::AsyncLoad> load = gameObject().engine().LoadSceneAsync("GameLevel");
    // Holds the finished scene back, otherwise it could replace the menu before the fade has run.
    load->allowSceneActivation = false;
    // No time-out: a load that never gets there leaves the menu as it is.
    while (load->progress < 0.9f) co_await engine::NextFrame{};
    if (!m_fadeToBlack) {
        load->allowSceneActivation = true;
        co_return;
    }
    engine::Image* fade = m_fadeToBlack;
    fade->gameObject().SetActive(true);
    // The callback holds its own share of the load, which keeps it alive after this routine has
    // ended.
    engine::Tweens()
        .FadeTo(
            fade, [fade] { return fade->color; }, [fade](engine::Color c) { fade->color = c; }, 1,
            m_fadeDuration)
        .OnComplete([load] { load->allowSceneActivation = true; });
}

}  // namespace Velmora::Tsubaro
