/*
 * Drives a fighter's animator, shake and one-shot sounds. Start looks up the animator and renderer
 * before calling Initialize, so overrides can use them there; either is null when the object lacks
 * it. Both Shake overloads scale duration and vibrato by the game speed and end in RunShake, which
 * stops the animator until the tween's completion callback starts it again.
 */
#include "fighters/CharacterBehaviour.h"

#include "duel/TimeController.h"
#include "engine/core/GameObject.h"
#include "engine/tween/TweenService.h"
#include "framework/audio/AudioManager.h"

namespace Velmora::Tsubaro {

using Velmora_Utils::AudioManagement::AudioManager;

void PlayOneShotEvent(const std::string& path) {
    if (AudioManager::Instance) AudioManager::Instance->PlayEventOneShot(path);
}

void CharacterBehaviour::AudioClipContainer::PlayOneShot(const std::string& name) const {
    for (const Clip& clip : m_clips)
        if (clip.m_name == name) PlayOneShotEvent(clip.m_event);
}

void CharacterBehaviour::Start() {
    m_animator = gameObject().GetComponent<engine::Animator>();
    m_renderer = gameObject().GetComponent<engine::SpriteRenderer>();
    Initialize();
}

void CharacterBehaviour::OnTimeScaleChanged() {
    if (m_animator) m_animator->SetSpeed(TimeController::m_timeScale);
}

void CharacterBehaviour::SetState(int newState) {
    if (m_animator) m_animator->SetInteger("State", newState);
    // Recorded even without an animator, because other code, such as the ninja's choice of visual
    // hit, reads it.
    m_currentState = newState;
}

void CharacterBehaviour::Shake(bool toLocalPositionOnEnd) {
    if (m_baseDuration <= 0) return;
    const float scale = TimeController::m_timeScale;
    // At half game speed the default 0.3 and 50 become 0.15 and 25; the cast drops any fraction of
    // the vibrato.
    RunShake(m_baseDuration * scale, m_strength, static_cast<int>(scale * m_vibrato),
             toLocalPositionOnEnd);
}

void CharacterBehaviour::Shake(float baseDuration, float strength, float vibrato) {
    // Tests the fighter's own setting, not the argument, so a fighter that never shakes ignores
    // explicit values too.
    if (m_baseDuration <= 0) return;
    const float scale = TimeController::m_timeScale;
    RunShake(baseDuration * scale, strength, static_cast<int>(vibrato * scale), true);
}

void CharacterBehaviour::RunShake(float duration, float strength, int vibrato,
                                  bool restorePosition) {
    // A shake still running ends first, back where it started: a new one recorded mid-shake
    // would leave the fighter off its place.
    if (m_shakeTween.IsActive()) m_shakeTween.Complete();
    // Must follow Complete(), whose callback sets the animator's speed back.
    if (m_animator) m_animator->SetSpeed(0);
    // Also read after Complete(), for the resting place. On restore x and y come from here and z
    // becomes 0.
    const engine::Vec3 start = transform().localPosition();
    // The fighter may be destroyed before the tween ends; the callback then finds null and does
    // nothing.
    engine::Weak<CharacterBehaviour> self(this);
    m_shakeTween = engine::Tweens()
                       .ShakePosition(&gameObject(), duration, strength, vibrato, 90, false, true)
                       .OnComplete([self, start, restorePosition] {
                           CharacterBehaviour* me = self.get();
                           if (!me) return;
                           if (me->m_animator)
                               me->m_animator->SetSpeed(TimeController::m_timeScale);
                           if (restorePosition)
                               me->transform().SetLocalPosition({start.x, start.y, 0});
                       });
}

void CharacterBehaviour::Step() {
    PlayOneShotEvent(m_stepEvent);
}

}  // namespace Velmora::Tsubaro
