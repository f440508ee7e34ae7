/*
 * Remembers the bar's authored width in Awake, then restores that width and the starting colour
 * each time the object is enabled.
 */
#include "scenes/level/TimeBarStart.h"

#include "engine/core/GameObject.h"

namespace tsubaro {

void TimeBarStart::Awake() {
    m_renderer = gameObject().GetComponent<engine::SpriteRenderer>();
    m_fullWidth = transform().localScale().x;
}

void TimeBarStart::OnEnable() {
    transform().SetLocalScale(transform().localScale().WithX(m_fullWidth));
    if (m_renderer) m_renderer->color = {0, 2, 0, 1};  // a full bar's colour
}

}  // namespace tsubaro
