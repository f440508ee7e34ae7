#include "duel/ActionTimeBar.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/render/SpriteRenderer.h"
#include "framework/variables/Variables.h"

namespace Velmora::Tsubaro {

void ActionTimeBar::Start() {
    Init();
}

void ActionTimeBar::Init() {
    if (m_initialised) return;
    m_initialised = true;
    m_renderer = gameObject().GetComponent<engine::SpriteRenderer>();
    m_startWidth = transform().localScale().x;
}

void ActionTimeBar::SetTimes(float refTime, float currentTime) {
    // An action may count before the bar's own first frame when both wake together.
    Init();
    const float fraction = (refTime - currentTime) / refTime;
    if (m_currentBarState) m_currentBarState->value = fraction;
    transform().SetLocalScale(
        transform().localScale().WithX(std::max(fraction * m_startWidth, 0.0f)));
    // Channels stay unclamped: the draw clamps them, the register bar copies them as they are.
    if (m_renderer) m_renderer->color = {2 * (1 - fraction), 2 * fraction, 0, 1};
}

}  // namespace Velmora::Tsubaro
