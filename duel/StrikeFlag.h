#pragma once
#include "engine/core/ClassState.h"

namespace Velmora::Tsubaro {

// Whether the samurai has struck the ninja since the last ordinary action was dealt: the samurai
// raises it, the dealer reads it to rest after a lost crazy tap and clears it with each ordinary
// deal. It lasts for the whole run of the application.
struct StrikeFlag {
    static inline bool m_ninjaFailedOnLastTurn = false;

private:
    static inline engine::ClassState::Registrar s_reset{[] { m_ninjaFailedOnLastTurn = false; }};
};

}  // namespace Velmora::Tsubaro
