#pragma once
#include "engine/core/Component.h"

namespace Velmora::Tsubaro {

// The how-to-play panel's confirm button: it pulses without end.
class HowToPlayOK : public engine::Component {
public:
    void Start() override;
};

}  // namespace Velmora::Tsubaro
