#include "fighters/effects/LoopMovementBehaviour.h"

#include "duel/TimeController.h"
#include "engine/core/GameObject.h"
#include "engine/tween/TweenService.h"

namespace Velmora::Tsubaro {

void LoopMovementBehaviour::Start() {
    // Every pass starts over from the x held now: the scenery jumps back and scrolls again.
    m_moveTween = engine::Tweens()
                      .MoveX(&gameObject(), m_targetPosition.x, m_baseDuration)
                      .SetEase(m_ease)
                      .SetLoops(-1, engine::LoopType::Restart);
}

void LoopMovementBehaviour::Pause() {
    m_moveTween.Pause();
}

void LoopMovementBehaviour::OnContinue() {
    if (m_affectedByTimeScale) m_moveTween.SetSpeed(TimeController::m_timeScale);
    m_moveTween.Play();
}

}  // namespace Velmora::Tsubaro
