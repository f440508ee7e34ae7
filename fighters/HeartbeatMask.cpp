/*
 * Copies the ninja renderer's sprite to the object's mask every late update, provided both are
 * set.
 */
#include "fighters/HeartbeatMask.h"

#include "engine/core/GameObject.h"

namespace Velmora::Tsubaro {

void HeartbeatMask::Start() {
    m_mask = gameObject().GetComponent<engine::SpriteMask>();
}

void HeartbeatMask::LateUpdate() {
    if (m_mask && m_ninjaRenderer) m_mask->sprite = m_ninjaRenderer->sprite;
}

}  // namespace Velmora::Tsubaro
