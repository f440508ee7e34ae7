/*
 * Turns finger contacts on the touch layer into progress of a goal and passes the outcome to its
 * parent action. With m_onEnter set a contact counts as it enters; otherwise it counts as it
 * leaves, and straying too far from the entry point in between fails the action. The single-tap
 * kind holds its success back for a short wait, during which another press fails the action
 * instead.
 */
#include "duel/Goal.h"

#include "duel/GoalsAction.h"
#include "duel/InputsController.h"
#include "engine/core/GameObject.h"
#include "engine/physics/TriggerContact.h"
#include "engine/routine/Routine.h"

namespace Velmora::Tsubaro {

engine::Vec2 Goal::FingerPosition(const engine::TriggerContact& contact) {
    if (InputsController::FingerPoint)
        return InputsController::FingerPoint->transform().position().xy();
    return contact.gameObject ? contact.gameObject->transform().position().xy() : engine::Vec2{};
}

void Goal::RecordEnterPosition(const engine::TriggerContact& contact) {
    // Needed just for leave-counting goals, where OnTriggerStay2D measures the drag from this
    // point.
    if (!m_onEnter) m_enterPosition = FingerPosition(contact);
}

void Goal::Count() {
    ++m_currentTouches;
    if (m_currentTouches < m_touchesToBeReached) return;
    Reached = true;
    gameObject().SetActive(false);
    if (m_goalsActionParent) m_goalsActionParent->SetGoalAsReached(m_orderInSequence);
}

void Goal::OnTriggerEnter2D(const engine::TriggerContact& contact) {
    RecordEnterPosition(contact);
    if (contact.layer != kTouchLayer || !m_onEnter) return;
    Count();
}

void Goal::OnTriggerStay2D(const engine::TriggerContact& contact) {
    if (contact.layer != kTouchLayer || m_onEnter) return;
    m_exitPosition = FingerPosition(contact);
    if ((m_exitPosition - m_enterPosition).Length() > DRAG_DELTA_PERMITTED && m_goalsActionParent)
        m_goalsActionParent->DeclareResultAs(Action::FAILED);
}

void Goal::OnTriggerExit2D(const engine::TriggerContact& contact) {
    if (contact.layer != kTouchLayer || m_onEnter) return;
    Count();
}

void SingleTapGoal::OnEnable() {
    m_waitingBeforeDeclareReached = false;
    m_failed = false;
}

void SingleTapGoal::OnTriggerEnter2D(const engine::TriggerContact& contact) {
    RecordEnterPosition(contact);
    if (contact.layer == kTouchLayer && m_waitingBeforeDeclareReached) {
        m_failed = true;
        if (m_goalsActionParent) m_goalsActionParent->DeclareResultAs(Action::FAILED);
    }
}

void SingleTapGoal::OnTriggerExit2D(const engine::TriggerContact& contact) {
    if (contact.layer != kTouchLayer || m_onEnter) return;
    ++m_currentTouches;
    if (m_currentTouches < m_touchesToBeReached) return;
    // Stops the parent's clock so that time cannot run out during the wait; GoalsAction::Reset
    // starts it again.
    if (m_goalsActionParent) m_goalsActionParent->m_stopTimeCount = true;
    StartRoutine(WaitBeforeDeclareReached());
}

engine::Routine SingleTapGoal::WaitBeforeDeclareReached() {
    m_waitingBeforeDeclareReached = true;
    co_await engine::WaitSeconds{m_delayBeforeReached};
    // A press during the wait has already declared the action failed, so the goal must not report
    // itself as reached.
    if (m_failed) co_return;
    Reached = true;
    gameObject().SetActive(false);
    if (m_goalsActionParent) m_goalsActionParent->SetGoalAsReached(m_orderInSequence);
}

}  // namespace Velmora::Tsubaro
