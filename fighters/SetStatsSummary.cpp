/*
 * Fills the summary texts once at start, skipping one whose references are missing.
 */
#include "fighters/SetStatsSummary.h"

#include <string>

#include "duel/TimeController.h"

namespace Velmora::Tsubaro {

void SetStatsSummary::Start() {
    // One is taken off the round count: m_rounds of 5 shows "x 4".
    if (m_amountSamurais)
        m_amountSamurais->SetText("x " + std::to_string(TimeController::m_rounds - 1));
    if (m_finalScore && m_currentScore)
        m_finalScore->SetText(std::to_string(m_currentScore->value) + " points");
}

}  // namespace Velmora::Tsubaro
