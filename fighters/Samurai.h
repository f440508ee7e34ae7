#pragma once
#include "engine/core/ClassState.h"

namespace Velmora::Tsubaro {

// The opponent fighter.
class Samurai {
public:
    // True once the samurai has struck the ninja since the last ordinary action was dealt;
    // lasts for the whole run of the application.
    static inline bool m_ninjaFailedOnLastTurn = false;

private:
    static inline engine::ClassState::Registrar s_reset{[] { m_ninjaFailedOnLastTurn = false; }};
};

}  // namespace Velmora::Tsubaro
