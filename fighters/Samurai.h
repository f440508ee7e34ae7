#pragma once
#include <vector>

#include "duel/StrikeFlag.h"
#include "engine/audio/AudioEventEmitter.h"
#include "engine/core/ClassState.h"
#include "engine/core/Math.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Sprite.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "fighters/CharacterBehaviour.h"
#include "framework/events/GameEvent.h"
#include "framework/variables/Variables.h"

namespace Velmora::Tsubaro {

enum class SamuraiState {
    Stopped = 0,
    Caminar = 1,
    Muerte = 2,
    Golpe1 = 3,
    Golpe2 = 4,
    RecibeGolpe = 5,
    Bloqueo1 = 6,
    Bloqueo2 = 7,
    Golpe1CrazyTap = 8,
    Golpe2CrazyTap = 9,
};

// The opponent fighter. One scene object serves every samurai of the level: thrown off when it
// dies, it comes back to its origin and walks in again as the next one.
class Samurai : public CharacterBehaviour {
public:
    // True once the samurai has struck the ninja since the last ordinary action was dealt;
    // the flag itself lives with the dealer that reads it.
    static inline bool& m_ninjaFailedOnLastTurn = StrikeFlag::m_ninjaFailedOnLastTurn;

    using GameEvent = Velmora_Utils::GameEvent::GameEvent;
    GameEvent* m_onSamuraiHit = nullptr;
    GameEvent* m_onSamuraiEndure = nullptr;
    GameEvent* m_onPrepareQTE = nullptr;
    GameEvent* m_onCrazyTapHit = nullptr;
    Velmora_Utils::Variables::BoolVariable* m_ninjaWonTurn = nullptr;
    Velmora_Utils::Variables::IntVariable* m_ninjaCurrentAttack = nullptr;
    float m_moveBaseDuration = 2.0f;
    engine::Vec3 m_targetPosition{};
    engine::Ease m_arriveEase = engine::Ease::Linear;
    Velmora_Utils::Variables::FloatVariable* m_blockProbability = nullptr;
    float m_jumpAfterDamageForce = 2.0f;
    engine::Vec2 m_jumpAfterDamagedDirection{1, 1};
    engine::Animator* m_slash1 = nullptr;
    engine::Animator* m_slash2 = nullptr;

    void SetHit() override;
    void OnContinue() override;
    void OnPrepareForQTE() override;
    void OnSamuraiEndure() override;
    void OnSamuraiForceEndure();
    void OnNinjaWin() override;
    void OnNinjaFail() override;
    void SetCrazyTapHit();
    void PrepareQTE();
    void ActivateSlash1();
    void ActivateSlash2();

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

    engine::Vec3 originPosition() const { return m_originPosition; }

private:
    void Reset();
    void MoveToTarget();
    void Block();
    float BlockChance() const;  // the chance the duel gave this samurai, in percent
    void Die();
    void CloseBonus();
    static void ActivateSlash(engine::Animator* slash, float speed);

    engine::Weak<engine::AudioEventEmitter> m_ostEmitter;
    engine::Vec3 m_originPosition{};
    engine::Rigidbody2D* m_rigidbody = nullptr;
    engine::Tween m_deathTween, m_disappearTween, m_moveTween;
    std::vector<const engine::Sprite*> m_greenSprites, m_blueSprites;
    const engine::Sprite* m_variantOf = nullptr;  // the last sprite looked up, and its variant
    const engine::Sprite* m_variant = nullptr;
    int m_variantCycle = 0;
};

// On each slash-effect object; the slash clip ends by switching it off.
class SamuraiSlash : public engine::Component {
public:
    void Deactive();
};

}  // namespace Velmora::Tsubaro
