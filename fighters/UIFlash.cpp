/*
 * Turns an image white for a moment and then clears it, on a last turn or at zero lives.
 */
#include "fighters/UIFlash.h"

#include "duel/TimeController.h"
#include "engine/core/GameObject.h"

namespace Velmora::Tsubaro {

void UIFlash::Start() {
    m_image = gameObject().GetComponent<engine::Image>();
}

void UIFlash::Flash() {
    // A missing lives variable does not count as zero lives.
    const bool noLives = m_lives && m_lives->value == 0;
    if (TimeController::m_isLastTurn || noLives) StartRoutine(FlashRoutine());
}

engine::Routine UIFlash::FlashRoutine() {
    if (m_image) m_image->color = engine::Color::white();
    co_await engine::WaitSeconds{m_durationTime};
    if (m_image) m_image->color = engine::Color::clear();
}

}  // namespace Velmora::Tsubaro
