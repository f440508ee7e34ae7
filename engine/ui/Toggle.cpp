/*
 * Keeps an on/off state and its two graphics in step: clicks go through SetIsOn, which ignores an
 * unchanged value and tells listeners last, after the graphics have switched.
 */
#include "engine/ui/Toggle.h"

namespace engine {

void Toggle::SetIsOnWithoutNotify(bool on) {
    m_isOn = on;
    ShowGraphic();
}

void Toggle::SetIsOn(bool on) {
    if (on == m_isOn) return;
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(const PointerEventData&) {
    if (interactable) SetIsOn(!m_isOn);
}

void Toggle::ShowGraphic() {
    if (GameObject* g = graphic.get()) g->SetActive(m_isOn);
    if (GameObject* g = offGraphic.get()) g->SetActive(!m_isOn);
}

}  // namespace engine
