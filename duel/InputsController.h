#pragma once
#include "duel/LastTurnEvent.h"
#include "engine/core/ClassState.h"
#include "engine/core/GameObject.h"
#include "fighters/Entity.h"

namespace Velmora::Tsubaro {

// The level's touch reader and the dealer of quick-time actions.
class InputsController : public Entity {
public:
    using LastTurn = LastTurnEvent;
    static inline LastTurn EnterLastTurn;
    static inline engine::GameObject* FingerPoint = nullptr;
    static inline bool AllowPressing = false;

    // Unsubscribes every handler of EnterLastTurn.
    static void Reset() { EnterLastTurn.Clear(); }

private:
    static inline engine::ClassState::Registrar s_reset{[] {
        EnterLastTurn.Clear();
        FingerPoint = nullptr;
        AllowPressing = false;
    }};
};

}  // namespace Velmora::Tsubaro
