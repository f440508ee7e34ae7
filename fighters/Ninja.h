#pragma once
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "fighters/CharacterBehaviour.h"
#include "fighters/NinjaHit.h"
#include "framework/events/GameEvent.h"
#include "framework/variables/Variables.h"

namespace Velmora::Tsubaro {

enum class NinjaState {
    Stopped = 0,
    Caminar = 1,
    Damage = 2,
    Muerte = 3,
    Fist1 = 4,
    Fist2 = 5,
    PatadaAlta = 6,
    PatadaBaja = 7,
    Barrido = 8,
    Multifist = 9,
};

// The player's fighter: attacks on a won turn, punches through the crazy-tap turn, is hurt and
// blinks on a failure, dies with the last life, and hands the turn over after a kill.
class Ninja : public CharacterBehaviour {
public:
    using GameEvent = Velmora_Utils::GameEvent::GameEvent;
    GameEvent* m_onNinjaHit = nullptr;
    GameEvent* m_onSamuraiForceEndure = nullptr;
    GameEvent* m_onContinue = nullptr;
    Velmora_Utils::Variables::BoolVariable* m_ninjaWonTurn = nullptr;
    Velmora_Utils::Variables::IntVariable* m_ninjaCurrentAttack = nullptr;
    // Hit flashes by attack: Fist1, Fist2, PatadaAlta, PatadaBaja, Barrido, Multifist.
    std::vector<NinjaHit*> m_visualHits;
    float m_blinkAlpha = 0.2f;
    float m_blinkDuration = 0.1f;
    int m_blinkLoops = 5;
    GameEvent* m_onGameOver = nullptr;
    engine::GameObject* m_gameOverShadows = nullptr;
    float m_timeStopped = 1.0f;
    float m_timeFadeOut = 2.0f;

    void OnPrepareForQTE() override;
    void OnContinue() override;
    void OnNinjaWin() override;
    void OnNinjaFail() override;
    void OnSamuraiEndure() override;
    void SetHit() override;
    void SetCrazyTapHit();
    void SetContinue();
    void SetRandomAttack();
    void SetVisualHit();
    void OnSamuraiForceEndure();
    void OnNinjaDeath();
    void FadeOut();

private:
    void Blink();
    engine::Routine Death();

    engine::Tween m_blinkTween;
};

}  // namespace Velmora::Tsubaro
