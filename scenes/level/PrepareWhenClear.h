#pragma once
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Callbacks.h"
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "framework/variables/Variables.h"

namespace tsubaro {

// After a block or a strike the same samurai stays and deals again. The next prepare comes
// once the samurai stands ready again and every action is hidden (a failed action shakes and
// hides itself first, or the dealer could draw the same, still visible action and the duel
// would stall), and never once the ninja has no lives left.
class PrepareWhenClear : public engine::Component {
public:
    engine::Callbacks m_prepare;  // the samurai's PrepareQTE
    engine::Animator* m_samuraiAnimator = nullptr;
    std::vector<engine::GameObject*> m_actions;
    Velmora_Utils::Variables::IntVariable* m_lives = nullptr;

    void ReadyAgain();

private:
    engine::Routine WaitThenPrepare();
    bool Clear() const;
    engine::RoutineHandle m_waiting;
};

}  // namespace tsubaro
