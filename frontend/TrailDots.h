#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/TrailRenderer.h"
#include "engine/ui/Image.h"

namespace Velmora::Tsubaro {

// Shows a trail's points as fading UI dots, so that a trail behind a UI cursor is seen over the
// interface (world renderers draw under every canvas). The dots are a pool made by the scene.
class TrailDots : public engine::Component {
public:
    engine::TrailRenderer* m_trail = nullptr;
    std::vector<engine::Image*> m_dots;
    engine::Color m_color = engine::Color::white();

    void LateUpdate() override;
    int shown() const { return m_shown; }

private:
    int m_shown = 0;
};

}  // namespace Velmora::Tsubaro
