#pragma once
#include <string_view>

#include "engine/input/InputService.h"

namespace engine {

// What components read: the input of the current engine's frame.
struct Input {
    static InputService& Current();
    static int touchCount() { return Current().touchCount(); }
    static Touch GetTouch(int index) { return Current().GetTouch(index); }
    static bool GetKeyDown(std::string_view key) { return Current().GetKeyDown(key); }
    static bool GetKey(std::string_view key) { return Current().GetKey(key); }
};

}  // namespace engine
