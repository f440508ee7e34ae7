#pragma once
#include <vector>

#include "duel/Action.h"

namespace Velmora::Tsubaro {

class Goal;

// An action of touch goals to be reached in their order.
class GoalsAction : public Action {
public:
    bool m_onlyActivateCurrentGoal = false;
    // While true the action's time stands still (a single-tap goal is waiting).
    bool m_stopTimeCount = false;

    void Update() override;
    void Reset() override;
    virtual void SetGoalAsReached(int indexOrder);

    // Editor data: the goals in sequence order.
    void SetGoals(std::vector<Goal*> goals) { m_goals = std::move(goals); }
    const std::vector<Goal*>& goals() const { return m_goals; }

protected:
    bool AllReached() const;
    // Marks the goal reached and fails the action when an earlier one is still open.
    // Returns false when it failed the action.
    bool MarkInOrder(int indexOrder);

    std::vector<Goal*> m_goals;
};

}  // namespace Velmora::Tsubaro
