#pragma once

namespace engine {

// Shapes of a tween's progress. Every curve maps 0 to 0 and 1 to 1 exactly; the in and out
// forms mirror each other (in(t) = 1 - out(1 - t)) and the in-out forms mirror themselves.
enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InBounce,
    OutBounce,
    InOutBounce,
};

// The library's starting default, used by every tween that sets no ease of its own.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased value of progress t; t is clamped to 0..1 first.
float Evaluate(Ease ease, float t);

}  // namespace engine
