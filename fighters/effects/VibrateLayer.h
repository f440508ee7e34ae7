#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/routine/Routine.h"

namespace Velmora::Tsubaro {

// A scenery layer that trembles through the crazy-tap turn, harder as the bar fills, and then
// rests at the world origin.
class VibrateLayer : public engine::Component {
public:
    // The last-turn handler: starts the trembling.
    void Vibrate();

    engine::Vec2 positionBeforeCrazyTap() const { return m_positionBeforeCrazyTap; }

    void Start() override;
    void OnDestroy() override;

private:
    engine::Routine DoVibrate();

    engine::Vec2 m_positionBeforeCrazyTap;
    engine::RoutineHandle m_trembling;
    int m_subscription = 0;
};

}  // namespace Velmora::Tsubaro
