/*
 * Maps the trail's points onto the dot pool each frame, placing and fading the dots that have a
 * point and hiding the rest. Without a trail the point count is 0, so the whole pool is hidden.
 */
#include "frontend/TrailDots.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace Velmora::Tsubaro {

void TrailDots::LateUpdate() {
    const std::size_t points = m_trail ? m_trail->points().size() : 0;
    // The newest points first, so a short pool shows the head of the trail.
    m_shown = 0;
    for (std::size_t i = 0; i < m_dots.size(); ++i) {
        engine::Image* dot = m_dots[i];
        // An empty slot still uses up its index, so its point goes undrawn.
        if (!dot) continue;
        const bool show = i < points;
        dot->gameObject().SetActive(show);
        if (!show) continue;
        const auto& p = m_trail->points()[points - 1 - i];
        dot->transform().SetPosition(p.position);
        // With 4 points and 10 dots the divisor is 4, giving factors of 1, 0.75, 0.5 and 0.25.
        float fade = 1 - static_cast<float>(i) / static_cast<float>(std::max<std::size_t>(
                                                     1, std::min(points, m_dots.size())));
        dot->color = {m_color.r, m_color.g, m_color.b, m_color.a * fade};
        ++m_shown;
    }
}

}  // namespace Velmora::Tsubaro
