#include "frontend/WaitingDots.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace Velmora::Tsubaro {

void WaitingDots::Awake() {
    if (m_text) m_text->SetText("");
}

void WaitingDots::Show() {
    m_since = gameObject().engine().time();
    gameObject().SetActive(true);
    Update();
}

void WaitingDots::Hide() {
    gameObject().SetActive(false);
}

void WaitingDots::Update() {
    if (!m_text || m_step <= 0) return;
    const double shown = gameObject().engine().time() - m_since;
    const int dots = 1 + static_cast<int>(shown / m_step) % 3;
    // Padded to three, so that the centred dots grow rightwards instead of shifting.
    m_text->SetText(std::string(dots, '.') + std::string(3 - dots, ' '));
}

}  // namespace Velmora::Tsubaro
