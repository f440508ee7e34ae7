#pragma once
#include "engine/core/Math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger on the screen during the current frame. Positions are window pixels, origin at
// the top-left. Began lasts exactly the frame the finger went down; Ended or Canceled the frame
// it lifted; in between, Moved when it moved since the last frame, else Stationary.
struct Touch {
    int fingerId = 0;
    Vec2 position{};
    Vec2 deltaPosition{};  // since the previous frame; zero in the frame it began
    TouchPhase phase = TouchPhase::Began;
};

}  // namespace engine
