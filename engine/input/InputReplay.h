#pragma once
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/InputService.h"

namespace engine {

class Engine;

// Plays one recorded frame: feeds its inputs as the backend fed them, fits the cameras to the
// screen they were given on (when one was told), and steps the time the frame stepped.
void StepRecordedFrame(Engine& engine, float stepped, float measured,
                       const std::vector<InputService::Fed>& inputs,
                       const std::function<void(Vec2)>& fitScreen);

}  // namespace engine
