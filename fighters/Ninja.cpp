/*
 * Turns the duel's events into the ninja's animator states, sounds, vibrations, tweens and further
 * game events. SetRandomAttack picks an attack and stores it through SetState; the hit methods
 * later read m_currentState to choose the matching visual hit, so the state must not change in
 * between. References set from outside are checked before use, so a missing one just drops its
 * effect.
 */
#include "fighters/Ninja.h"

#include "duel/CrazyTapAction.h"
#include "duel/TimeController.h"
#include "engine/core/Debug.h"
#include "engine/core/Random.h"
#include "engine/tween/TweenService.h"
#include "framework/vibration/VibrationManager.h"

namespace Velmora::Tsubaro {

namespace {
using Velmora_Utils::VibrationModule::VibrationManager;

void Raise(Velmora_Utils::GameEvent::GameEvent* e) {
    if (e) e->Raise();
}

// Pattern ids as strings made once: the longer ones would be built on the heap every hit.
void Vibrate(const std::string& id) {
    if (VibrationManager::Instance) VibrationManager::Instance->PlayVibration(id);
}

constexpr int StateValue(NinjaState s) {
    return static_cast<int>(s);
}
}  // namespace

void Ninja::SetRandomAttack() {
    // The + 1 is there so that Barrido, the last attack, can be drawn too.
    const int a = engine::Random::RangeInt(StateValue(NinjaState::Fist1),
                                           StateValue(NinjaState::Barrido) + 1);
    if (a == StateValue(NinjaState::Barrido)) m_clipsContainer.PlayOneShot("sweep");
    SetState(a);
    if (m_ninjaCurrentAttack) m_ninjaCurrentAttack->value = a;
}

void Ninja::OnNinjaWin() {
    SetRandomAttack();
}

void Ninja::SetHit() {
    Raise(m_onNinjaHit);
    // This overload puts the ninja back in place at the end; it takes 60 here instead of
    // m_vibrato.
    Shake(m_baseDuration, m_strength, 60);
    m_clipsContainer.PlayOneShot("hit");
    if (TimeController::m_isLastTurn) {
        m_clipsContainer.PlayOneShot("thunder");
        static const std::string kWins = "NINJA_WINS";
        Vibrate(kWins);
    } else {
        static const std::string kWinsMulti = "NINJA_WINS_MULTI";
        Vibrate(kWinsMulti);
    }
    SetVisualHit();
}

void Ninja::SetVisualHit() {
    // Visual hits are listed in state order from Fist1, which has index 0. A state before it or
    // past the list shows none.
    const int i = m_currentState - StateValue(NinjaState::Fist1);
    if (i < 0 || i >= static_cast<int>(m_visualHits.size())) return;
    if (NinjaHit* hit = m_visualHits[static_cast<std::size_t>(i)]) hit->Play();
}

void Ninja::SetCrazyTapHit() {
    m_clipsContainer.PlayOneShot("multifist");
    // The fuller the bar, the faster the flurry: 0.2 to 1.4 times the game speed.
    if (m_animator)
        m_animator->SetSpeed(TimeController::m_timeScale * (CrazyTapAction::m_state * 1.2f + 0.2f));
    SetVisualHit();
}

void Ninja::OnSamuraiEndure() {
    Shake(true);
    m_clipsContainer.PlayOneShot("blocked_hit");
    static const std::string kBlocks = "SAMURAI_BLOCKS";
    Vibrate(kBlocks);
}

void Ninja::OnSamuraiForceEndure() {
    Raise(m_onSamuraiForceEndure);
    // Started directly rather than through Shake, so the animator keeps running and the duration
    // ignores the game speed.
    engine::Tweens().ShakePosition(&gameObject(), 0.1f, 0.2f, 50, 90, false, false);
    m_clipsContainer.PlayOneShot("blocked_hit");
}

void Ninja::OnNinjaFail() {
    engine::Debug::Log("Ninja failed");
    m_clipsContainer.PlayOneShot("hurt");
    // Takes back the flurry speed that SetCrazyTapHit may have left on the animator.
    if (m_animator) m_animator->SetSpeed(TimeController::m_timeScale);
    SetState(StateValue(NinjaState::Damage));
    Vibrate("NINJA_FAILS");
    Blink();
}

void Ninja::Blink() {
    engine::SpriteRenderer* r = m_renderer;
    if (!r) return;
    // A blink still running ends first, back at the colour it started from, so the new one
    // never takes a half-faded ninja for its own colour.
    if (m_blinkTween.IsActive()) m_blinkTween.Complete();
    const engine::Color start = r->color;
    engine::Color faded = start;
    faded.a = m_blinkAlpha;
    // The getter returns the recorded colour, so the fade starts there whatever the renderer
    // shows. Restart loops end on the faded colour, which is why OnComplete sets the start colour
    // back.
    m_blinkTween = engine::Tweens()
                       .ColorTo(
                           r, [start] { return start; }, [r](engine::Color c) { r->color = c; },
                           faded, m_blinkDuration * TimeController::m_timeScale)
                       .SetLoops(m_blinkLoops, engine::LoopType::Restart)
                       .OnComplete([r, start] { r->color = start; });
}

void Ninja::SetContinue() {
    // Works once per won turn: the flag is cleared below, so another call does nothing until it is
    // set again.
    if (!m_ninjaWonTurn || !m_ninjaWonTurn->value) return;
    // Raised before the flag is cleared, so listeners called here still see the turn as won.
    Raise(m_onContinue);
    m_ninjaWonTurn->value = false;
}

void Ninja::OnContinue() {
    SetState(StateValue(NinjaState::Caminar));
}

void Ninja::OnPrepareForQTE() {
    SetState(
        StateValue(TimeController::m_isLastTurn ? NinjaState::Multifist : NinjaState::Stopped));
}

void Ninja::OnNinjaDeath() {
    StartRoutine(Death());
}

engine::Routine Ninja::Death() {
    m_clipsContainer.PlayOneShot("death");
    // Holds the current pose for m_timeStopped while the death sound is already playing.
    if (m_animator) m_animator->SetSpeed(0);
    co_await engine::WaitSeconds{m_timeStopped};
    // Plain speed 1, not the game speed, so the death state starts at normal pace.
    if (m_animator) m_animator->SetSpeed(1);
    SetState(StateValue(NinjaState::Muerte));
    if (m_gameOverShadows) m_gameOverShadows->SetActive(true);
    // Raised last, once the death state is set and the shadows are on.
    Raise(m_onGameOver);
}

void Ninja::FadeOut() {
    engine::SpriteRenderer* r = m_renderer;
    if (!r) return;
    // Unlike Blink, the getter reads the live colour, so the fade begins from whatever is shown.
    // Its duration is not scaled by the game speed.
    engine::Tweens().ColorTo(
        r, [r] { return r->color; }, [r](engine::Color c) { r->color = c; }, engine::Color::clear(),
        m_timeFadeOut);
}

}  // namespace Velmora::Tsubaro
