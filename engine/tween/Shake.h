#pragma once
#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

// The pattern of a position shake, fixed when the shake is created.
struct ShakeSpec {
    float strength = 1;     // largest distance from the start, in world units
    int segments = 2;       // straight runs between turning points
    float randomness = 90;  // degrees, 0..180
    std::uint32_t seed = 0;
    bool fadeOut = true;
};

// How many runs a shake of this length and vibrato (turns per second) makes: at least two, so
// there is always one turning point between the start and the end.
int ShakeSegments(float duration, int vibrato);

// The offset from the start position at eased progress p (clamped to 0..1).
//
// The shake is a polyline through turning points P0 .. Pn, walked at constant speed in p:
// P0 and Pn are the start itself (offset 0), so a shake always ends exactly where it began.
// Turning point k (0 < k < n) lies at distance m_k from the start in direction
//     a_k = a_0 + 180 k + randomness * (2 u_k - 1)   (degrees),
// where a_0 and every u_k are uniform draws hashed from the seed and k. Without randomness the
// points alternate along one line, a pure back and forth; randomness bends each turn up to that
// many degrees either way. m_k is the strength, shrinking linearly to zero over the shake when
// it fades out: m_k = strength * (n - k) / n. Every point lies within the strength of the start
// and the path runs straight between points, so the offset never exceeds the strength.
// Points are a pure function of (seed, k): nothing is stored, any ease may run the path
// backwards, and a restarted shake replays the same pattern.
Vec2 ShakeOffset(const ShakeSpec& spec, float p);

}  // namespace engine
