#pragma once
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Text;
}

namespace Velmora::Tsubaro {

// Shows the time since it started as minutes and seconds (2:05), until the scene stops it.
class Timer : public engine::Component {
public:
    engine::Text* m_text = nullptr;  // taken from its own object at start
    float m_currentTime = 0;         // milliseconds
    bool m_active = true;

    void Start() override;
    void Update() override;
    void SetCountInactive() { m_active = false; }

    // "M:SS" for a time in milliseconds.
    static std::string Format(float milliseconds);
};

}  // namespace Velmora::Tsubaro
