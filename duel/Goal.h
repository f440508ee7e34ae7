#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/routine/Routine.h"

namespace Velmora::Tsubaro {

class GoalsAction;

// A touch area of a goal action, reached by the finger point's contacts.
class Goal : public engine::Component {
public:
    // How far the finger point may drag inside a leave-counting goal, in world units.
    static constexpr float DRAG_DELTA_PERMITTED = 0.6f;

    std::int32_t m_currentTouches = 0;
    GoalsAction* m_goalsActionParent = nullptr;
    std::int32_t m_touchesToBeReached = 1;
    std::int32_t m_orderInSequence = 0;
    // True: entering counts. False: leaving counts, and dragging inside is limited.
    bool m_onEnter = true;
    bool Reached = false;

    void OnTriggerEnter2D(const engine::TriggerContact& contact) override;
    void OnTriggerStay2D(const engine::TriggerContact& contact) override;
    void OnTriggerExit2D(const engine::TriggerContact& contact) override;

protected:
    static constexpr int kTouchLayer = 9;
    void RecordEnterPosition(const engine::TriggerContact& contact);
    // Counts one contact; reaches the goal when enough have been counted.
    void Count();
    static engine::Vec2 FingerPosition(const engine::TriggerContact& contact);

    engine::Vec2 m_enterPosition{};
    engine::Vec2 m_exitPosition{};
};

// A goal reached by a short tap, with a wait in which a further press fails the action.
class SingleTapGoal : public Goal {
public:
    float m_delayBeforeReached = 0.15f;
    bool m_waitingBeforeDeclareReached = false;
    bool m_failed = false;

    void OnEnable() override;
    void OnTriggerEnter2D(const engine::TriggerContact& contact) override;
    void OnTriggerExit2D(const engine::TriggerContact& contact) override;

private:
    engine::Routine WaitBeforeDeclareReached();
};

}  // namespace Velmora::Tsubaro
