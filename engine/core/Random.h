#pragma once
#include <cstdint>
#include <random>

namespace engine {

// One seedable generator. Integer draws exclude the upper bound and return the lower bound
// when the upper is not above it; float draws include both bounds.
class Random {
public:
    explicit Random(std::uint32_t seed = 0) : m_gen(seed) {}
    void Seed(std::uint32_t seed) { m_gen.seed(seed); }
    int Range(int minInclusive, int maxExclusive);
    float Range(float minInclusive, float maxInclusive);
    float value() { return Range(0.0f, 1.0f); }

    // Draws on the current engine's generator.
    static int RangeInt(int minInclusive, int maxExclusive);
    static float RangeFloat(float minInclusive, float maxInclusive);
    static float Value();

private:
    std::mt19937 m_gen;
};

}  // namespace engine
