/*
 * Shake fires the animator's trigger during a last turn and looks the animator up itself if Start
 * has not found one.
 */
#include "fighters/effects/Tree.h"

#include "duel/TimeController.h"
#include "engine/core/GameObject.h"

namespace Velmora::Tsubaro {

void Tree::Start() {
    m_animator = gameObject().GetComponent<engine::Animator>();
}

void Tree::Shake() {
    if (!TimeController::m_isLastTurn) return;
    if (!m_animator) m_animator = gameObject().GetComponent<engine::Animator>();
    if (m_animator) m_animator->SetTrigger("Sacudir");
}

}  // namespace Velmora::Tsubaro
