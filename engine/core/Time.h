#pragma once
#include <cstdint>

namespace engine {

// The engine's clock. It never scales: game speed is the game's own business.
struct Time {
    static float deltaTime();
    static float fixedDeltaTime();
    static double time();
    static std::int64_t frameCount();
};

}  // namespace engine
