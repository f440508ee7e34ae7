#include "engine/input/InputReplay.h"

#include "engine/core/Engine.h"

namespace engine {

void StepRecordedFrame(Engine& engine, float stepped, float measured,
                       const std::vector<InputService::Fed>& inputs,
                       const std::function<void(Vec2)>& fitScreen) {
    auto& input = engine.GetService<InputService>();
    for (const InputService::Fed& f : inputs) input.Feed(f);
    // The window fits its cameras before every frame, so a replay does too.
    if (fitScreen && input.hasScreen()) fitScreen(input.screenSize());
    engine.StepAs(stepped, measured);
}

}  // namespace engine
