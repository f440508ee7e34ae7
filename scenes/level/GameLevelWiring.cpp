// The wiring of one turn: which event calls what, and in which order.
//
// Each event has one listener on the level's "Wiring" object whose responses run top to
// bottom, so the order written here is the order of the calls. A call marked "if shown"
// only reaches its component while that component is active, as a listener on its object
// would. The road of one turn:
//
//  event                 calls, in order
//  --------------------  --------------------------------------------------------------------
//  PrepareQTE            samurai, ninja, scenery movers .OnPrepareForQTE; crazy-tap sound
//   (samurai arrived)    .Play (last turns only); dealer .OnPrepareForQTE (deals last, after the
//                        fighters took their poses); taps count shown when the crazy tap is out
//  ActionSucceeded       dealer .DisableInput (one result per dealing); score .IncreaseScore
//                        (reads the bar and the action name as the action left them, and the
//                        lives before any regain); register .Register(true); crazy-tap sound
//                        .Stop; petals .Appear; lives .AddLife (last turns; a frame later);
//                        ninja .OnNinjaWin (chooses the attack) BEFORE samurai .OnNinjaWin
//                        (the block variant reads that attack); movers .OnNinjaWin
//  ActionFailed          dealer .DisableInput; the failed action's own .ShakeAndReset (if
//                        shown); register .Register(false), crazy-tap sound .Stop and the white
//                        flash read the last-turn flag, so they come before time controller
//                        .OnNinjaFail, which clears it and comes LAST; samurai, ninja, movers
//                        .OnNinjaFail; television .GoToRed
//  SamuraiHit            lives .TakeLife (once per failure); red vignette .Animate; then the
//   (blade lands)        same samurai deals again once it stands ready and the failed action
//                        has shaken and hidden itself (PrepareWhenClear .ReadyAgain)
//  SamuraiEndure         ninja, movers .OnSamuraiEndure; then the samurai deals again once the
//   (block)              block is over (PrepareWhenClear .ReadyAgain)
//  SamuraiForceEndure    samurai .OnSamuraiForceEndure
//  Continue              time controller .NextTurn FIRST (the walk reads the new time scale);
//   (samurai died)       samurai, ninja, movers .OnContinue
//  TimeScaleChanged      samurai, ninja .OnTimeScaleChanged; turn and speed texts
//  CrazyTapHit           crazy tap .SetCrazyTapHit (if shown); lightning .Appear; tree .Shake
//  NinjaHit              tree .Shake
//  LastLife              vignette .Animate; heartbeat shown
//  LastLifeTo2           heartbeat hidden
//  NinjaDeath            white flash; ninja .OnNinjaDeath; movers .Pause; taps count hidden
//  GameOver              static sound; static .SetAlphaIn(1.5 s); the run's trace line
//  AppearGameOverMenu    game-over menu shown; score .RegisterScore (the summary starts then)
//
// Animation events (bound in GameLevel.cpp): samurai Step, SetHit, SetCrazyTapHit,
// ActivateSlash1/2; slashes Deactive; ninja Step, SetHit, SetCrazyTapHit, SetContinue,
// FadeOut; hit flashes DeactiveAfterTime; hearts Destroy; heartbeat PlayHeartBeat01/02;
// lightning Disappear. Buttons: replay -> GameOverLogics.ReloadGameLevel, main menu ->
// GameOverLogics.GoToMainMenu.

#include "duel/CrazyTapAction.h"
#include "duel/InputsController.h"
#include "duel/RegisterController.h"
#include "duel/TimeController.h"
#include "fighters/LivesController.h"
#include "fighters/Ninja.h"
#include "fighters/Samurai.h"
#include "fighters/ScoreController.h"
#include "fighters/TVNoiseBehaviour.h"
#include "fighters/UIFlash.h"
#include "fighters/effects/LightningCrazyTap.h"
#include "fighters/effects/LoopMovementBehaviour.h"
#include "fighters/effects/PetalsCrazyTap.h"
#include "fighters/effects/RedVignetteBehaviour.h"
#include "fighters/effects/SFXMultitapProgress.h"
#include "fighters/effects/TVScreenBehaviour.h"
#include "fighters/effects/Tree.h"
#include "fighters/effects/VignetteBehaviour.h"
#include "framework/audio/AudioManager.h"
#include "framework/audio/EventPaths.h"
#include "framework/recording/RunRecorder.h"
#include "framework/trace/RunTrace.h"
#include "scenes/level/LevelAssets.h"
#include "scenes/level/LevelKit.h"
#include "scenes/level/LevelParts.h"
#include "scenes/level/PrepareWhenClear.h"

namespace tsubaro {

using namespace Velmora::Tsubaro;
using kit::Call;
using kit::On;
using kit::OnIfActive;

namespace {

// Every scenery mover hears the duel's phases too.
void ForMovers(LevelParts& p, std::vector<Call>& calls, void (Entity::*phase)()) {
    for (auto* m : p.movers) calls.push_back(On(static_cast<Entity*>(m), phase));
}

Call Do(engine::Component* owner, std::function<void()> fn) {
    return {owner, std::move(fn)};
}

}  // namespace

void WireTurn(LevelParts& p) {
    LevelAssets& a = LevelAssets::Get();
    engine::GameObject* w = p.wiring;
    Entity* samurai = p.samurai;
    Entity* ninja = p.ninja;
    Entity* dealer = p.inputs;

    {
        std::vector<Call> c{On(samurai, &Entity::OnPrepareForQTE),
                            On(ninja, &Entity::OnPrepareForQTE)};
        ForMovers(p, c, &Entity::OnPrepareForQTE);
        c.push_back(On(p.multitapSound, &SFXMultitapProgress::Play));
        c.push_back(On(dealer, &Entity::OnPrepareForQTE));
        engine::GameObject* count = p.tapsCount;
        engine::GameObject* crazy = &p.crazyTap->gameObject();
        c.push_back(Do(p.inputs, [count, crazy] { count->SetActive(crazy->activeSelf()); }));
        kit::Listen(w, a.prepareQTE, std::move(c));
    }
    {
        engine::GameObject* count = p.tapsCount;
        RegisterController* reg = p.registerBar;
        std::vector<Call> c{On(p.inputs, &InputsController::DisableInput),
                            On(p.score, &ScoreController::IncreaseScore),
                            Do(reg, [reg] { reg->Register(true); }),
                            On(p.multitapSound, &SFXMultitapProgress::Stop),
                            On(p.petals, &PetalsCrazyTap::Appear),
                            On(p.lives, &LivesController::AddLife),
                            On(ninja, &Entity::OnNinjaWin),
                            On(samurai, &Entity::OnNinjaWin),
                            Do(p.inputs, [count] { count->SetActive(false); })};
        ForMovers(p, c, &Entity::OnNinjaWin);
        kit::Listen(w, a.actionSucceeded, std::move(c));
    }
    {
        engine::GameObject* count = p.tapsCount;
        RegisterController* reg = p.registerBar;
        std::vector<Call> c{On(p.inputs, &InputsController::DisableInput)};
        for (Action* act : p.actions) c.push_back(OnIfActive(act, &Action::ShakeAndReset));
        c.push_back(Do(reg, [reg] { reg->Register(false); }));
        c.push_back(On(p.multitapSound, &SFXMultitapProgress::Stop));
        c.push_back(On(p.whiteFlash, &UIFlash::Flash));
        c.push_back(On(samurai, &Entity::OnNinjaFail));
        c.push_back(On(ninja, &Entity::OnNinjaFail));
        ForMovers(p, c, &Entity::OnNinjaFail);
        c.push_back(On(p.tvScreen, &TVScreenBehaviour::GoToRed));
        c.push_back(Do(p.inputs, [count] { count->SetActive(false); }));
        c.push_back(On(p.timeController, &TimeController::OnNinjaFail));
        kit::Listen(w, a.actionFailed, std::move(c));
    }
    kit::Listen(
        w, a.samuraiHit,
        {On(p.lives, &LivesController::TakeLife), On(p.redVignette, &RedVignetteBehaviour::Animate),
         On(p.prepareWhenClear, &PrepareWhenClear::ReadyAgain)});
    {
        std::vector<Call> c{On(ninja, &Entity::OnSamuraiEndure)};
        ForMovers(p, c, &Entity::OnSamuraiEndure);
        c.push_back(On(p.prepareWhenClear, &PrepareWhenClear::ReadyAgain));
        kit::Listen(w, a.samuraiEndure, std::move(c));
    }
    kit::Listen(w, a.samuraiForceEndure, {On(p.samurai, &Samurai::OnSamuraiForceEndure)});
    {
        std::vector<Call> c{On(p.timeController, &TimeController::NextTurn),
                            On(samurai, &Entity::OnContinue), On(ninja, &Entity::OnContinue)};
        ForMovers(p, c, &Entity::OnContinue);
        kit::Listen(w, a.continueDuel, std::move(c));
    }
    kit::Listen(
        w, a.timeScaleChanged,
        {On(static_cast<CharacterBehaviour*>(p.samurai), &CharacterBehaviour::OnTimeScaleChanged),
         On(static_cast<CharacterBehaviour*>(p.ninja), &CharacterBehaviour::OnTimeScaleChanged),
         On(p.turn, &Turn::SetTurn), On(p.velocity, &Velocity::SetVelocity)});
    kit::Listen(w, a.crazyTapHit,
                {OnIfActive(p.crazyTap, &CrazyTapAction::SetCrazyTapHit),
                 On(p.lightning, &LightningCrazyTap::Appear), On(p.tree, &Tree::Shake)});
    kit::Listen(w, a.ninjaHit, {On(p.tree, &Tree::Shake)});
    {
        engine::GameObject* beat = p.heartbeat;
        kit::Listen(w, a.lastLife,
                    {On(p.vignette, &VignetteBehaviour::Animate),
                     Do(p.lives, [beat] { beat->SetActive(true); })});
        kit::Listen(w, a.lastLifeTo2, {Do(p.lives, [beat] { beat->SetActive(false); })});
    }
    {
        engine::GameObject* count = p.tapsCount;
        engine::GameObject* beat = p.heartbeat;
        std::vector<Call> c{On(p.whiteFlash, &UIFlash::Flash), On(p.ninja, &Ninja::OnNinjaDeath)};
        for (auto* m : p.movers) c.push_back(On(m, &LoopMovementBehaviour::Pause));
        c.push_back(Do(p.lives, [count, beat] {
            count->SetActive(false);
            beat->SetActive(false);
        }));
        kit::Listen(w, a.ninjaDeath, std::move(c));
    }
    {
        TVNoiseBehaviour* noise = p.tvNoise;
        kit::Listen(w, a.gameOver,
                    {Do(noise,
                        [] {
                            using Velmora_Utils::AudioManagement::AudioManager;
                            if (AudioManager::Instance)
                                AudioManager::Instance->PlayEvent(
                                    Velmora_Utils::AudioManagement::EventPaths::TvStatic);
                        }),
                     Do(noise, [noise] { noise->SetAlphaIn(1.5f); }), Do(noise, [&a] {
                         Velmora_Utils::RunTrace::Line("gameover")
                             .Int("score", a.currentScore.value)
                             .Int("rounds", TimeController::m_rounds);
                     })});
    }
    {
        engine::GameObject* menu = p.gameOverMenu;
        kit::Listen(
            w, a.appearGameOverMenu,
            // The run's recording is whole before the score it proves goes out.
            {Do(p.score,
                [] { Velmora_Utils::RunRecorder::Of(engine::Engine::Current()).EndRun(true); }),
             Do(p.score, [menu] { menu->SetActive(true); }),
             On(p.score, &ScoreController::RegisterScore)});
    }
}

}  // namespace tsubaro
