/*
 * Runs an action whose goals must be reached in list order. A goal reports its index when reached;
 * an earlier goal still open fails the action, and success follows once all are reached. Time
 * counts only while input is enabled and no goal has stopped the clock.
 */
#include "duel/GoalsAction.h"

#include "duel/Goal.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"

namespace Velmora::Tsubaro {

void GoalsAction::Update() {
    if (!m_stopTimeCount && InputEnabled()) CountTime();
}

bool GoalsAction::AllReached() const {
    for (const Goal* g : m_goals)
        if (!g->Reached) return false;
    return true;
}

bool GoalsAction::MarkInOrder(int indexOrder) {
    m_goals[static_cast<std::size_t>(indexOrder)]->Reached = true;
    // If goal 2 is reported while goal 0 is open, i goes 1, then 0, and the action fails there.
    for (int i = indexOrder - 1; i >= 0; --i)
        if (!m_goals[static_cast<std::size_t>(i)]->Reached) {
            DeclareResultAs(FAILED);
            return false;
        }
    return true;
}

void GoalsAction::SetGoalAsReached(int indexOrder) {
    m_goals[static_cast<std::size_t>(indexOrder)]->Reached = true;
    const int last = static_cast<int>(m_goals.size()) - 1;
    // The last goal has no successor, so this test also keeps the index below in range.
    if (indexOrder != last && m_onlyActivateCurrentGoal)
        m_goals[static_cast<std::size_t>(indexOrder) + 1]->gameObject().SetActive(true);
    if (!MarkInOrder(indexOrder)) return;
    if (AllReached()) DeclareResultAs(SUCCEDED);
}

void GoalsAction::Reset() {
    Action::Reset();
    const char* shown = m_onlyActivateCurrentGoal ? "False" : "True";
    for (Goal* g : m_goals) {
        g->Reached = false;
        g->m_currentTouches = 0;
        engine::Debug::Log(std::string("Goals a ") + shown);
        g->gameObject().SetActive(!m_onlyActivateCurrentGoal);
    }
    if (m_onlyActivateCurrentGoal && !m_goals.empty())
        m_goals.front()->gameObject().SetActive(true);
    m_stopTimeCount = false;
}

}  // namespace Velmora::Tsubaro
