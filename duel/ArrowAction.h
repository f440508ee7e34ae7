#pragma once
#include "duel/GoalsAction.h"
#include "engine/core/Math.h"

namespace Velmora::Tsubaro {

// A swipe along an arrow through goals laid from tail to head.
class ArrowAction : public GoalsAction {
public:
    enum class ArrowType {
        Up = 0,
        Down = 1,
        Left = 2,
        Right = 3,
        UpLeft = 4,
        UpRight = 5,
        DownLeft = 6,
        DownRight = 7
    };

    ArrowType m_type = ArrowType::Up;  // the goals define the path; kept for the look

    void Update() override;
    void Reset() override;
    void SetGoalAsReached(int indexOrder) override;

    bool finished() const { return m_finished; }

private:
    void EvaluateTouch();
    void DeclareResult();

    float m_currentTimeEvaluating = 0;
    engine::Vec2 m_lastPointerPos{};
    bool m_finished = true;
};

}  // namespace Velmora::Tsubaro
