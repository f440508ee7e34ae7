/*
 * Counts an action's time and turns it into a result: an event, a hidden bar, and either an
 * immediate reset or a dying state. While dying, further results are ignored until Reset, which
 * ShakeAndReset runs once its tween completes.
 */
#include "duel/Action.h"

#include "duel/ActionTimeBar.h"
#include "duel/TimeController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/tween/TweenService.h"
#include "framework/events/GameEvent.h"
#include "framework/trace/RunTrace.h"
#include "framework/variables/Variables.h"

namespace Velmora::Tsubaro {

void Action::OnEnable() {
    if (m_timeBar) m_timeBar->gameObject().SetActive(true);
}

// A limit of 1 at game speed 2 leaves 0.5 seconds.
float Action::Limit() const {
    return m_actionTime / TimeController::m_timeScale;
}

bool Action::InputEnabled() const {
    return !m_inputEnabled || m_inputEnabled->value;
}

void Action::CountTime() {
    m_currentTime += engine::Time::deltaTime();
    const float limit = Limit();
    if (m_timeBar) m_timeBar->SetTimes(limit, m_currentTime);
    // Running out of time fails the action unless a subclass has marked it as succeeded
    // beforehand.
    if (m_currentTime >= limit) DeclareResultAs(IsSucceded());
}

void Action::DeclareResultAs(bool succeded) {
    if (m_dying) return;
    m_isSucceded = succeded;
    if (Velmora_Utils::RunTrace::enabled()) {
        Velmora_Utils::RunTrace::Line line("result");
        line.Str("action", gameObject().name).Bool("success", succeded);
        if (m_timeBar && m_timeBar->m_currentBarState)
            line.Float("bar", m_timeBar->m_currentBarState->value);
    }
    if (succeded) {
        // Listeners run before the reset, so currentTime() still gives them the time taken.
        if (onSuccess) onSuccess->Raise();
        Reset();
        gameObject().SetActive(false);
    } else {
        if (onFail) onFail->Raise();
        m_dying = true;
    }
    if (m_timeBar) m_timeBar->gameObject().SetActive(false);
}

void Action::Reset() {
    m_dying = false;
    m_isSucceded = false;
    m_currentTime = 0;
}

void Action::ShakeAndReset() {
    // The shake may outlast the component, so the callback holds it weakly.
    engine::Weak<Action> self(this);
    engine::Tweens()
        .ShakePosition(&gameObject(), m_baseDuration / TimeController::m_timeScale, m_strength,
                       m_vibrato, 90, false, true)
        .OnComplete([self] {
            if (Action* a = self.get()) {
                a->Reset();
                a->gameObject().SetActive(false);
            }
        });
}

}  // namespace Velmora::Tsubaro
