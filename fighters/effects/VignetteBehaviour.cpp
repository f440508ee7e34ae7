/*
 * Animate fires the animator's trigger and fetches the animator itself when called before Start;
 * without one it does nothing.
 */
#include "fighters/effects/VignetteBehaviour.h"

#include "engine/core/GameObject.h"

namespace Velmora::Tsubaro {

void VignetteBehaviour::Start() {
    m_animator = gameObject().GetComponent<engine::Animator>();
    m_image = gameObject().GetComponent<engine::Image>();
}

void VignetteBehaviour::Animate() {
    if (!m_animator) m_animator = gameObject().GetComponent<engine::Animator>();
    if (m_animator) m_animator->SetTrigger("Animate");
}

}  // namespace Velmora::Tsubaro
