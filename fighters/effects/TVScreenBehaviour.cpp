/*
 * GoToRed starts a routine that paints the image red, waits, and then paints it white; without an
 * image nothing starts.
 */
#include "fighters/effects/TVScreenBehaviour.h"

#include "duel/TimeController.h"
#include "engine/core/GameObject.h"

namespace Velmora::Tsubaro {

void TVScreenBehaviour::Start() {
    m_image = gameObject().GetComponent<engine::Image>();
}

void TVScreenBehaviour::GoToRed() {
    if (!m_image) m_image = gameObject().GetComponent<engine::Image>();
    if (!m_image) return;
    StartRoutine(RedThenWhite());
}

engine::Routine TVScreenBehaviour::RedThenWhite() {
    m_image->color = {1, 0, 0, 1};
    // A base of 0.3 at time scale 2 waits 0.6 s.
    co_await engine::WaitSeconds{m_baseDuration * TimeController::m_timeScale};
    m_image->color = {1, 1, 1, 1};
}

}  // namespace Velmora::Tsubaro
