#pragma once
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Image.h"

namespace Velmora::Tsubaro {

// The television screen of the interface: a red flash, longer at a higher game speed, that
// settles on white.
class TVScreenBehaviour : public engine::Component {
public:
    float m_baseDuration = 0.3f;  // seconds at time scale 1, multiplied by the game speed

    void GoToRed();

    void Start() override;

private:
    engine::Routine RedThenWhite();

    engine::Image* m_image = nullptr;
};

}  // namespace Velmora::Tsubaro
