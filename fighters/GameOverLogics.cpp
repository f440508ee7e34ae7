/*
 * Leaves the game-over menu for a new game or the main menu. Both paths reset InputsController
 * before loading the scene and stop the TvStatic event after it, and both work without an audio
 * manager. Only the replay path also clears the tweens and starts the main track.
 */
#include "fighters/GameOverLogics.h"

#include "duel/InputsController.h"
#include "engine/core/Engine.h"
#include "engine/tween/TweenService.h"
#include "framework/audio/AudioManager.h"
#include "framework/audio/EventPaths.h"

namespace Velmora::Tsubaro {

namespace {
using Velmora_Utils::AudioManagement::AudioManager;
namespace Paths = Velmora_Utils::AudioManagement::EventPaths;
}  // namespace

void GameOverLogics::ReloadGameLevel() {
    engine::TweenService& tweens = engine::Tweens();
    tweens.KillAll();
    tweens.Reset();
    InputsController::Reset();
    gameObject().engine().LoadScene("GameLevel");
    AudioManager* audio = AudioManager::Instance;
    if (!audio) return;
    audio->StopEvent(Paths::TvStatic);
    // The parameter is set before PlayEvent; with no emitter for the track this step is skipped
    // and the track is still played.
    if (engine::AudioEventEmitter* ost = audio->GetEvent(Paths::MainTrack))
        ost->SetParameter("play", 1);
    audio->PlayEvent(Paths::MainTrack);
}

void GameOverLogics::GoToMainMenu() {
    InputsController::Reset();
    gameObject().engine().LoadScene("MainMenu");
    if (AudioManager::Instance) AudioManager::Instance->StopEvent(Paths::TvStatic);
}

}  // namespace Velmora::Tsubaro
