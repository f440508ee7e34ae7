/*
 * Drives the opponent through its loop: it walks to its target, raises the prepare event on
 * arrival, then blocks, dies or strikes according to how the turn went, until OnContinue puts it
 * back at its origin for another approach. The death tweens are built once in Start, kept alive
 * and paused, so that Die can restart them and Reset can rewind them. LateUpdate works apart from
 * this loop and swaps the shown sprite for a colour variant chosen by the turn restart count.
 */
#include "fighters/Samurai.h"

#include "duel/TimeController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/render/SpriteSheets.h"
#include "engine/tween/TweenService.h"
#include "framework/audio/AudioManager.h"
#include "framework/audio/EventPaths.h"
#include "framework/trace/RunTrace.h"

namespace Velmora::Tsubaro {

namespace {
using Velmora_Utils::AudioManagement::AudioManager;
namespace Paths = Velmora_Utils::AudioManagement::EventPaths;

void Raise(Velmora_Utils::GameEvent::GameEvent* e) {
    if (e) e->Raise();
}

void AppendSheet(std::vector<const engine::Sprite*>& out, const char* sheet) {
    if (const engine::SpriteSheet* s = engine::SpriteSheets::Load(sheet))
        out.insert(out.end(), s->sprites().begin(), s->sprites().end());
}

constexpr int StateValue(SamuraiState s) {
    return static_cast<int>(s);
}
}  // namespace

void Samurai::Start() {
    CharacterBehaviour::Start();
    // Taken before the first walk moves the object, because Reset returns the samurai to this
    // point.
    m_originPosition = transform().position();
    m_rigidbody = gameObject().GetComponent<engine::Rigidbody2D>();
    if (AudioManager::Instance) m_ostEmitter = AudioManager::Instance->GetEvent(Paths::MainTrack);

    auto& tweens = engine::Tweens();
    m_deathTween = tweens.Rotate(&gameObject(), -60, 0.15f);
    // Kept alive so that one tween serves repeated deaths; paused so that nothing turns until Die
    // restarts it.
    m_deathTween.SetKeepAlive().Pause();
    engine::SpriteRenderer* r = m_renderer;
    if (r) {
        m_disappearTween = tweens.ColorTo(
            r, [r] { return r->color; }, [r](engine::Color c) { r->color = c; }, {1, 1, 1, 0},
            0.3f);
        m_disappearTween.SetKeepAlive().Pause();
    }

    // Must come last: it runs Reset, which uses the origin, the rigidbody and the tweens prepared
    // above.
    OnContinue();
}

// The colour variants are drawn the first time they are asked for, which takes longer than a
// frame: ask while the level loads, so the duel's first frames are not the ones that wait.
void Samurai::Awake() {
    m_greenSprites.clear();
    m_blueSprites.clear();
    // Forgetting the last sprite forces a new lookup, since the cached variant came from the lists
    // just cleared.
    m_variantOf = nullptr;
    AppendSheet(m_greenSprites, "sheet_samurai_green");
    AppendSheet(m_greenSprites, "sheet_samurai_steady_green");
    AppendSheet(m_blueSprites, "sheet_samurai_blue");
    AppendSheet(m_blueSprites, "sheet_samurai_steady_blue");
}

void Samurai::LateUpdate() {
    // Remainder 0 keeps the sprite as it is, 1 takes green and 2 takes blue, so a count of 4 gives
    // green again.
    const int k = TimeController::m_timesTurnsRestarted % 3;
    if (k == 0 || !m_renderer || !m_renderer->sprite) return;
    // The animator shows the same frame for several frames: its variant is looked up by name
    // once, then taken again while the same sprite comes back.
    const engine::Sprite* shown = m_renderer->sprite;
    if (shown != m_variantOf || k != m_variantCycle) {
        m_variantOf = shown;
        m_variantCycle = k;
        // Null stays cached when no name matches, so that frame keeps its own sprite and the list
        // is not searched again while it is shown.
        m_variant = nullptr;
        for (const engine::Sprite* s : k == 1 ? m_greenSprites : m_blueSprites)
            if (s->name == shown->name) {
                m_variant = s;
                break;
            }
    }
    if (m_variant) m_renderer->sprite = m_variant;
}

void Samurai::Reset() {
    // The tweens are rewound before the rotation and colour are written, so that the plain values
    // below have the last word.
    m_deathTween.Rewind();
    m_disappearTween.Rewind();
    transform().SetLocalEulerAngles({0, 0, 0});
    transform().SetPosition(m_originPosition);
    if (m_rigidbody) {
        // Undoes the throw from Die; otherwise gravity and leftover speed would pull at the
        // samurai during its next walk.
        m_rigidbody->gravityScale = 0;
        m_rigidbody->velocity = {0, 0};
    }
    if (m_renderer) m_renderer->color = engine::Color::white();
}

void Samurai::OnContinue() {
    SetState(StateValue(SamuraiState::Caminar));
    Reset();
    MoveToTarget();
}

void Samurai::MoveToTarget() {
    // A walk still under way is replaced, so one approach raises one prepare event.
    m_moveTween.Kill();
    // The callback holds a weak handle, so a walk that completes after the samurai is gone does
    // nothing.
    engine::Weak<Samurai> self(this);
    // A higher time scale shortens the walk: a base of 2 s at scale 2 takes 1 s.
    m_moveTween =
        engine::Tweens()
            .Move(&gameObject(), m_targetPosition, m_moveBaseDuration / TimeController::m_timeScale)
            .SetEase(m_arriveEase)
            .OnComplete([self] {
                if (Samurai* me = self.get()) me->PrepareQTE();
            });
}

void Samurai::PrepareQTE() {
    Raise(m_onPrepareQTE);
}

void Samurai::OnPrepareForQTE() {
    // The upper bound of RangeInt is exclusive, so the + 1 lets Golpe2CrazyTap be drawn as well:
    // the result is 8 or 9.
    if (TimeController::m_isLastTurn)
        SetState(engine::Random::RangeInt(StateValue(SamuraiState::Golpe1CrazyTap),
                                          StateValue(SamuraiState::Golpe2CrazyTap) + 1));
    else
        SetState(StateValue(SamuraiState::Stopped));
}

void Samurai::OnNinjaWin() {
    const int r = engine::Random::RangeInt(0, 100);
    const float p = m_blockProbability ? m_blockProbability->value : 0;
    // On a last turn the roll does not count: the samurai dies whatever its block chance.
    if (p >= static_cast<float>(r) && !TimeController::m_isLastTurn) {
        Block();
        OnSamuraiEndure();
    } else {
        Die();
        // Set only on a kill; a blocked attack leaves the variable as it was.
        if (m_ninjaWonTurn) m_ninjaWonTurn->value = true;
    }
}

float Samurai::BlockChance() const {
    return m_blockProbability ? m_blockProbability->value : 0.0f;
}

void Samurai::Block() {
    // Values 6 to 8 match PatadaAlta, PatadaBaja and Barrido in NinjaState. Attack 7 therefore
    // gives state 7, while attack 4, or a missing variable read as 0, draws state 6 or 7.
    const int attack = m_ninjaCurrentAttack ? m_ninjaCurrentAttack->value : 0;
    // Kicks and the sweep come in low: only the second guard meets them.
    const bool kick = attack >= 6 && attack <= 8;
    const int state = kick ? StateValue(SamuraiState::Bloqueo2)
                           : engine::Random::RangeInt(StateValue(SamuraiState::Bloqueo1),
                                                      StateValue(SamuraiState::Bloqueo2) + 1);
    SetState(state);
    Velmora_Utils::RunTrace::Line("samurai").Str("what", "block").Float("block", BlockChance());
    m_clipsContainer.PlayOneShot("block");
}

void Samurai::OnSamuraiEndure() {
    Raise(m_onSamuraiEndure);
    Shake(true);
}

// Blocks without a roll, and unlike OnSamuraiEndure does not raise m_onSamuraiEndure.
void Samurai::OnSamuraiForceEndure() {
    Block();
    Shake(false);
}

void Samurai::CloseBonus() {
    // The handle is empty if Start found no audio manager, and it may outlive the emitter, so it
    // is checked at each use.
    if (engine::AudioEventEmitter* ost = m_ostEmitter.get()) {
        ost->SetParameter("bonus tap", 0);
        ost->SetParameter("bonus end", 1);
    }
}

void Samurai::Die() {
    SetState(StateValue(SamuraiState::Muerte));
    Velmora_Utils::RunTrace::Line("samurai").Str("what", "die").Float("block", BlockChance());
    // The bonus music closes on either end of a last turn: here when the samurai dies, in SetHit
    // when it strikes.
    if (TimeController::m_isLastTurn) CloseBonus();
    m_clipsContainer.PlayOneShot("death");
    m_deathTween.Restart();
    if (m_rigidbody) {
        // Gravity is switched on only for the throw. With the default direction (1, 1) and force 2
        // the impulse is (2, 2), up and to the side.
        m_rigidbody->gravityScale = 1;
        m_rigidbody->AddImpulse(m_jumpAfterDamagedDirection * m_jumpAfterDamageForce);
    }
    m_disappearTween.Restart();
    // Death can cut a blow short, before the slash clip reaches the event that hides its object,
    // so both slashes are switched off here.
    if (m_slash1) m_slash1->gameObject().SetActive(false);
    if (m_slash2) m_slash2->gameObject().SetActive(false);
}

void Samurai::OnNinjaFail() {
    // Only picks the blow, state 3 or 4; the hit event, the sound and the strike flag come from
    // SetHit.
    SetState(engine::Random::RangeInt(StateValue(SamuraiState::Golpe1),
                                      StateValue(SamuraiState::Golpe2) + 1));
}

void Samurai::SetHit() {
    Velmora_Utils::RunTrace::Line("samurai").Str("what", "strike");
    Raise(m_onSamuraiHit);
    m_clipsContainer.PlayOneShot("slash_hit");
    // Set on ordinary turns too, despite the name. It is a reference to the StrikeFlag member, so
    // the write is seen there.
    m_ninjaFailedOnLastTurn = true;
    if (TimeController::m_isLastTurn) CloseBonus();
}

void Samurai::SetCrazyTapHit() {
    // Muerte must not be overwritten: a late hit would otherwise put a dying samurai back into an
    // attack.
    if (m_currentState == StateValue(SamuraiState::Muerte)) return;
    const int next = engine::Random::RangeInt(StateValue(SamuraiState::Golpe1CrazyTap),
                                              StateValue(SamuraiState::Golpe2CrazyTap) + 1);
    Raise(m_onCrazyTapHit);
    SetState(next);
    m_clipsContainer.PlayOneShot("slash_hit");
}

void Samurai::ActivateSlash(engine::Animator* slash, float speed) {
    if (!slash) return;
    slash->SetSpeed(speed);
    slash->gameObject().SetActive(true);
}

void Samurai::ActivateSlash1() {
    // The slash takes the speed of the samurai's own animator so that effect and blow keep pace;
    // without an animator it plays at 1.
    ActivateSlash(m_slash1, m_animator ? m_animator->speed() : 1);
}

void Samurai::ActivateSlash2() {
    ActivateSlash(m_slash2, m_animator ? m_animator->speed() : 1);
}

void SamuraiSlash::Deactive() {
    gameObject().SetActive(false);
}

}  // namespace Velmora::Tsubaro
