#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Velmora::Tsubaro {

// The menu's drifting petals: copies of a template scattered once over an area; each petal
// then lives on by itself (MainMenuPetal).
class Petals : public engine::Component {
public:
    // The world x the spawner stands at when the petals appear.
    static constexpr float APPEAR_X = 2.43f;

    engine::Template m_petalTemplate;
    int m_petalsAmount = 30;
    engine::Vec2 m_widths{1, 1};  // width and height of the area, centred on the spawner

    void Start() override;
    // Moves the spawner and scatters every copy anew over the area fixed at the start.
    void Appear();

    struct Limits {
        float minX = 0, maxX = 0, minY = 0, maxY = 0;
    };
    const Limits& limits() const { return m_limits; }
    std::vector<engine::GameObject*> petals() const;

private:
    std::vector<engine::Weak<engine::GameObject>> m_petals;
    Limits m_limits;
};

}  // namespace Velmora::Tsubaro
