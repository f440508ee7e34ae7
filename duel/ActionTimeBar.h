#pragma once
#include "engine/core/Component.h"

namespace engine {
class SpriteRenderer;
}
namespace Velmora_Utils::Variables {
struct FloatVariable;
}

namespace Velmora::Tsubaro {

// The shrinking bar of an action's time left, green to red.
class ActionTimeBar : public engine::Component {
public:
    Velmora_Utils::Variables::FloatVariable* m_currentBarState = nullptr;

    void Start() override;
    // A limit of refTime seconds of which currentTime have passed.
    void SetTimes(float refTime, float currentTime);

    float startWidth() const { return m_startWidth; }

private:
    void Init();
    engine::SpriteRenderer* m_renderer = nullptr;
    float m_startWidth = 1;
    bool m_initialised = false;
};

}  // namespace Velmora::Tsubaro
