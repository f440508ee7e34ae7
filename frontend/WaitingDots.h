#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Text.h"

namespace Velmora::Tsubaro {

// A small sign that the screen is waiting on something: one to three dots, one more every
// step, while it is shown. Hidden until Show.
class WaitingDots : public engine::Component {
public:
    engine::Text* m_text = nullptr;
    float m_step = 0.3f;  // seconds per dot

    void Awake() override;
    void Show();
    void Hide();
    void Update() override;

private:
    double m_since = 0;
};

}  // namespace Velmora::Tsubaro
