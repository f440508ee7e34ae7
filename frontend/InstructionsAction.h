#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/TrailRenderer.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UIRect.h"

namespace Velmora::Tsubaro {

// One demonstration of the how-to-play panel: a finger cursor walks its goals in turn, pressed
// or lifted, then the demonstration switches on the next one and itself off.
class InstructionsAction : public engine::Component {
public:
    // One step of the cursor's path (not the duel's touch goal).
    struct Goal {
        engine::UIRect* m_goal = nullptr;  // its local position ends the step
        float m_timeToAchieve = 0.3f;
        bool m_isPressing = false;
    };

    engine::UIRect* m_cursor = nullptr;
    engine::GameObject* m_cursorFree = nullptr;
    engine::GameObject* m_cursorPressed = nullptr;
    std::vector<Goal> m_goals;
    engine::GameObject* m_actionThatActivates = nullptr;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    const engine::Sequence& sequence() const { return m_sequence; }

private:
    void ShowPressed(bool pressed);
    void Finished();

    engine::Vec3 m_cursorOriginPosition;
    engine::TrailRenderer* m_cursorTrail = nullptr;
    engine::Sequence m_sequence;
};

}  // namespace Velmora::Tsubaro
