#pragma once
#include "engine/core/ClassState.h"

namespace Velmora::Tsubaro {

// The crazy-tap tug of war of every last turn.
class CrazyTapAction {
public:
    // The bar from 0 (lost) to 1 (won), read by the ninja and the crazy-tap effects.
    static inline float m_state = 0.4f;

private:
    static inline engine::ClassState::Registrar s_reset{[] { m_state = 0.4f; }};
};

}  // namespace Velmora::Tsubaro
