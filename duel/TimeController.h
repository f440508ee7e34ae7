#pragma once
#include <cstdint>

#include "engine/core/ClassState.h"
#include "engine/core/Component.h"

namespace Velmora::Tsubaro {

// Counts the turns and draws the game speed from the difficulty schedule.
class TimeController : public engine::Component {
public:
    // Class-wide turn state, read across the duel; it outlives scene loads. The restart count
    // lasts for the whole run of the application.
    static inline float m_timeScale = 1;
    static inline std::int32_t m_turn = 1;
    static inline std::int32_t m_rounds = 1;
    static inline std::int32_t m_timesTurnsRestarted = 0;
    static inline bool m_isLastTurn = false;

private:
    static inline engine::ClassState::Registrar s_reset{[] {
        m_timeScale = 1;
        m_turn = 1;
        m_rounds = 1;
        m_timesTurnsRestarted = 0;
        m_isLastTurn = false;
    }};
};

}  // namespace Velmora::Tsubaro
