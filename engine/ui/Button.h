#pragma once
#include "engine/core/Callbacks.h"
#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

// Runs its click list when clicked while interactable.
class Button : public Component, public PointerClickHandler {
public:
    bool interactable = true;
    Callbacks onClick;

    void OnPointerClick(const PointerEventData&) override {
        if (interactable) onClick.Invoke();
    }
};

}  // namespace engine
