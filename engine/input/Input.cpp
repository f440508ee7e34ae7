/*
 * Finds the current engine's input service for the static accessors.
 */
#include "engine/input/Input.h"

#include "engine/core/Engine.h"

namespace engine {

InputService& Input::Current() {
    return Engine::Current().GetService<InputService>();
}

}  // namespace engine
