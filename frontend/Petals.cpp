/*
 * Builds a pool of inactive template copies once, then scatters and activates them. Start fixes
 * the area from the spawner's first position before Appear moves the spawner, so that order
 * matters. Later calls of Appear reuse the same copies and limits.
 */
#include "frontend/Petals.h"

#include "engine/core/Random.h"

namespace Velmora::Tsubaro {

void Petals::Start() {
    m_petals.clear();
    engine::Vec3 p = transform().position();
    // m_widths holds full extents, half to each side: a spawner at x 2 with width 6 gives -1 to 5.
    m_limits = {p.x - m_widths.x / 2, p.x + m_widths.x / 2, p.y - m_widths.y / 2,
                p.y + m_widths.y / 2};
    if (m_petalTemplate)
        for (int i = 0; i < m_petalsAmount; ++i) {
            engine::GameObject* petal = engine::Instantiate(m_petalTemplate, &gameObject());
            if (!petal) continue;
            if (petal->parent() != &gameObject()) petal->SetParent(&gameObject());
            petal->SetActive(false);
            m_petals.emplace_back(petal);
        }
    Appear();
}

void Petals::Appear() {
    engine::Vec3 p = transform().position();
    p.x = APPEAR_X;
    transform().SetPosition(p);
    for (auto& weak : m_petals) {
        engine::GameObject* petal = weak.get();
        // The pool holds weak references, so a petal destroyed in the meantime is skipped.
        if (!petal) continue;
        float x = engine::Random::RangeFloat(m_limits.minX, m_limits.maxX);
        float y = engine::Random::RangeFloat(m_limits.minY, m_limits.maxY);
        petal->transform().SetPosition({x, y, p.z});
        petal->SetActive(true);
    }
}

std::vector<engine::GameObject*> Petals::petals() const {
    std::vector<engine::GameObject*> out;
    for (auto& weak : m_petals)
        if (auto* o = weak.get()) out.push_back(o);
    return out;
}

}  // namespace Velmora::Tsubaro
