#pragma once
#include "engine/core/Component.h"

namespace engine {
class Slider;
class Text;
}  // namespace engine

// A text that shows the value of the nearest slider on its object or above it.
class DrawSliderValue : public engine::Component {
public:
    void Start() override;
    void DrawValue();

private:
    engine::Text* m_text = nullptr;
    engine::Slider* m_sliderParent = nullptr;
};
