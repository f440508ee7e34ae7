#include "engine/core/Random.h"

#include "engine/core/Engine.h"

namespace engine {

int Random::Range(int lo, int hi) {
    if (hi <= lo) return lo;
    std::uint32_t span = static_cast<std::uint32_t>(static_cast<std::int64_t>(hi) - lo);
    // Rejection sampling: no modulo bias, same sequence on every platform.
    std::uint32_t limit = UINT32_MAX - (UINT32_MAX % span);
    std::uint32_t r;
    do {
        r = m_gen();
    } while (r >= limit);
    return static_cast<int>(lo + static_cast<std::int64_t>(r % span));
}

float Random::Range(float lo, float hi) {
    // 24 bits of the draw over [0, 2^24] so both ends are reachable.
    std::uint32_t r = m_gen() % ((1u << 24) + 1);
    float t = static_cast<float>(r) / static_cast<float>(1u << 24);
    return lo + (hi - lo) * t;
}

int Random::RangeInt(int lo, int hi) {
    return Engine::Current().random().Range(lo, hi);
}
float Random::RangeFloat(float lo, float hi) {
    return Engine::Current().random().Range(lo, hi);
}
float Random::Value() {
    return Engine::Current().random().value();
}

}  // namespace engine
