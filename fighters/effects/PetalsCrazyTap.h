#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Velmora::Tsubaro {

// The spawn area's bounds in world units.
struct PetalLimits {
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// The petal burst of the crazy-tap turn: a pool made once per level and scattered anew on
// every appearance.
class PetalsCrazyTap : public engine::Component {
public:
    // The world x the spawner jumps to when the petals appear.
    static constexpr float APPEAR_X = 2.43f;

    engine::Template m_petalTemplate;  // editor: one petal carrying a Petal
    int m_petalsAmount = 30;
    engine::Vec2 m_widths{1, 1};  // spawn area width and height, centred on the spawner

    // Only on a last turn: moves the spawner and scatters every petal over the area.
    void Appear();

    const PetalLimits& limits() const { return m_limits; }
    std::vector<engine::GameObject*> petals() const;

    void Start() override;

private:
    std::vector<engine::Weak<engine::GameObject>> m_petals;
    PetalLimits m_limits;
};

}  // namespace Velmora::Tsubaro
