#pragma once
#include "engine/audio/AudioCommand.h"

namespace engine {

// Where the audio layer's commands go: a device, or a recorder.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Main thread, in call order.
    virtual void Submit(const AudioCommand& command) = 0;
    // Main thread, once per frame with the frame's time: the simulated clock.
    virtual void Advance(double /*seconds*/) {}
    virtual const char* name() const = 0;
};

}  // namespace engine
