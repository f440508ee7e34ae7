#include "duel/ArrowAction.h"

#include "duel/InputsController.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace Velmora::Tsubaro {

void ArrowAction::Update() {
    if (!InputEnabled()) return;
    GoalsAction::Update();
    EvaluateTouch();
}

void ArrowAction::EvaluateTouch() {
    if (engine::Input::touchCount() > 0 && InputsController::AllowPressing) {
        const engine::Vec2 p = engine::Input::Current().GetTouch(0).position;
        if (m_currentTimeEvaluating <= 0) {
            m_lastPointerPos = p;
            m_currentTimeEvaluating += engine::Time::deltaTime();
            return;
        }
        m_currentTimeEvaluating += engine::Time::fixedDeltaTime();
        const engine::Vec2 d = p - m_lastPointerPos;
        if (d.x * d.x + d.y * d.y < 1e-10f) return;
        m_lastPointerPos = p;
        m_finished = false;
        if (AllReached()) DeclareResult();
        return;
    }
    if (m_finished) return;
    m_finished = true;
    DeclareResult();
}

// One result per dealing: once a failure stands (the timeout, or a goal out of order in this
// same frame) the swipe's own verdict is moot. A failed arrow keeps its dying mark until its
// failure shake resets it; clearing it here would let goals shown again under the finger fail
// it a second time.
void ArrowAction::DeclareResult() {
    if (dying()) return;
    const bool success = AllReached();
    DeclareResultAs(success ? SUCCEDED : FAILED);
    if (success) Reset();
}

void ArrowAction::SetGoalAsReached(int indexOrder) {
    MarkInOrder(indexOrder);
}

void ArrowAction::Reset() {
    GoalsAction::Reset();
    m_finished = true;
    m_currentTimeEvaluating = 0;
    m_lastPointerPos = {};
}

}  // namespace Velmora::Tsubaro
