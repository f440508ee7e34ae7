/*
 * Runs a score popup: Appear writes the label and activates the object, OnEnable pulses it, and
 * the end of the pulse starts a delayed hide that refreshes the score text.
 */
#include "fighters/ScoreIncrementDisplayer.h"

#include <string>

#include "duel/TimeController.h"
#include "engine/tween/TweenService.h"

namespace Velmora::Tsubaro {

void ScoreIncrementDisplayer::Appear(int increment, bool appearBonus) {
    if (!m_text) m_text = gameObject().GetComponent<engine::Text>();
    if (m_text) m_text->SetText("+" + std::to_string(increment) + " !");
    gameObject().SetActive(true);
    m_appearBonus = appearBonus;
    if (m_fullHealthBonus) m_fullHealthBonus->SetActive(appearBonus);
}

void ScoreIncrementDisplayer::OnEnable() {
    engine::Weak<ScoreIncrementDisplayer> self(this);
    // Two yoyo loops grow the label to 1.4 and bring it back, 0.065 s each way at time scale 1.
    engine::Tweens()
        .Scale(&gameObject(), 1.4f, 0.065f / TimeController::m_timeScale)
        .SetLoops(2, engine::LoopType::Yoyo)
        .SetEase(engine::Ease::InSine)
        .OnComplete([self] {
            if (ScoreIncrementDisplayer* me = self.get()) me->StartRoutine(me->HideAfterDelay());
        });
}

engine::Routine ScoreIncrementDisplayer::HideAfterDelay() {
    co_await engine::WaitSeconds{m_delayBeforeInactive};
    if (m_scoreText && m_currentScore)
        m_scoreText->SetText(std::to_string(m_currentScore->value) + " points");
    if (m_appearBonus && m_fullHealthBonus) m_fullHealthBonus->SetActive(false);
    // Comes last because the routine runs on this object; being inactive also lets the next Appear
    // trigger OnEnable again.
    gameObject().SetActive(false);
}

}  // namespace Velmora::Tsubaro
