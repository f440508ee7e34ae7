/*
 * Waits in a routine until the actions and the samurai are at rest, then invokes the prepare
 * callbacks, with at most one wait running however often ReadyAgain is called.
 */
#include "scenes/level/PrepareWhenClear.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace tsubaro {

bool PrepareWhenClear::Clear() const {
    for (engine::GameObject* a : m_actions)
        if (a->activeSelf()) return false;
    return !m_samuraiAnimator || m_samuraiAnimator->currentState() == "Stopped";
}

void PrepareWhenClear::ReadyAgain() {
    if (m_lives && m_lives->value <= 0) return;
    if (engine::Engine::Current().routines().IsRunning(m_waiting)) return;
    m_waiting = StartRoutine(WaitThenPrepare());
}

engine::Routine PrepareWhenClear::WaitThenPrepare() {
    auto clear = [this] { return Clear(); };
    co_await engine::WaitUntil{clear};
    // Lives are read again because they can run out during the wait.
    if (m_lives && m_lives->value <= 0) co_return;
    m_prepare.Invoke();
}

}  // namespace tsubaro
