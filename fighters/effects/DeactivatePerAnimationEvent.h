#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace Velmora::Tsubaro {

// Lets a clip switch its own object off from an event.
class DeactivatePerAnimationEvent : public engine::Component {
public:
    void Deactivate() { gameObject().SetActive(false); }
};

}  // namespace Velmora::Tsubaro
