#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/CallbackList.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

// An on/off switch: a click flips it; the graphic (a check mark) is shown while it is on, and
// offGraphic, where a state has a word of its own, while it is off.
class Toggle : public Component, public PointerClickHandler {
public:
    bool interactable = true;
    Weak<GameObject> graphic;
    Weak<GameObject> offGraphic;
    CallbackList<bool> onValueChanged;  // only when the state changes

    bool isOn() const { return m_isOn; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    void OnEnable() override { ShowGraphic(); }
    void OnPointerClick(const PointerEventData&) override;

private:
    void ShowGraphic();
    bool m_isOn = true;
};

}  // namespace engine
