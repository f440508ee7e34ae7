/*
 * Computes a shake's offset from its spec and progress alone, rebuilding just the two turning
 * points around p and blending between them. Point() places each one from Hash01() draws, so
 * repeated calls agree without shared state.
 */
#include "engine/tween/Shake.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Trig.h"

namespace engine {

namespace {

// A uniform draw in [0, 1) hashed from the seed and a point number (a 64-bit finaliser).
float Hash01(std::uint32_t seed, std::uint32_t k) {
    std::uint64_t z = (static_cast<std::uint64_t>(seed) << 32 | k) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 24 bits fit a float exactly, so the result cannot round up to 1.
    return static_cast<float>(z >> 40) / static_cast<float>(1u << 24);
}

Vec2 Point(const ShakeSpec& s, int k) {
    if (k <= 0 || k >= s.segments) return {};
    float randomness = std::clamp(s.randomness, 0.0f, 180.0f);
    // Draw 0 is the base direction shared by all points; turning points use draws from 1 up.
    float degrees = 360 * Hash01(s.seed, 0) + 180.0f * static_cast<float>(k % 2) +
                    randomness * (2 * Hash01(s.seed, static_cast<std::uint32_t>(k)) - 1);
    float m = s.strength;
    if (s.fadeOut) m *= static_cast<float>(s.segments - k) / static_cast<float>(s.segments);
    float a = degrees * kDeg2Rad;
    return {m * Cos(a), m * Sin(a)};
}

}  // namespace

int ShakeSegments(float duration, int vibrato) {
    double n = static_cast<double>(vibrato) * static_cast<double>(duration);
    // The negated test also sends NaN to 2.
    if (!(n > 2)) return 2;
    return n > 1e7 ? 10000000 : static_cast<int>(n);
}

Vec2 ShakeOffset(const ShakeSpec& spec, float p) {
    int n = std::max(spec.segments, 2);
    p = std::clamp(p, 0.0f, 1.0f);
    double s = static_cast<double>(p) * n;
    // At p = 1 this stays on the last run with f = 1. With n = 4, p = 0.625 gives s = 2.5: halfway
    // from point 2 to 3.
    int k = std::min(static_cast<int>(s), n - 1);
    float f = static_cast<float>(s - k);
    ShakeSpec local = spec;
    local.segments = n;
    Vec2 a = Point(local, k), b = Point(local, k + 1);
    return a + (b - a) * f;
}

}  // namespace engine
