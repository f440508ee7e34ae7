#include "engine/tween/Ease.h"

#include <cmath>

#include "engine/core/Trig.h"

namespace engine {

namespace {

constexpr float kHalfPi = 1.57079632679489661923f;
constexpr float kPi = 3.14159265358979323846f;

// A ball dropped from 1 that lands at t = 1 / 2.75 and bounces three times, each bounce a
// parabola of the same curvature.
constexpr float kBounceK = 7.5625f;
constexpr float kBounceD = 2.75f;

float OutBounce(float t) {
    if (t < 1 / kBounceD) return kBounceK * t * t;
    if (t < 2 / kBounceD) {
        t -= 1.5f / kBounceD;
        return kBounceK * t * t + 0.75f;
    }
    if (t < 2.5f / kBounceD) {
        t -= 2.25f / kBounceD;
        return kBounceK * t * t + 0.9375f;
    }
    t -= 2.625f / kBounceD;
    return kBounceK * t * t + 0.984375f;
}

// Written out on its own, from the end backwards (u = 1 - t runs the drop in reverse), rather
// than as 1 - OutBounce(1 - t), so the mirror identity is a real check of both.
float InBounce(float t) {
    float u = 1 - t;
    if (u < 1 / kBounceD) return 1 - kBounceK * u * u;
    if (u < 2 / kBounceD) {
        u -= 1.5f / kBounceD;
        return 0.25f - kBounceK * u * u;
    }
    if (u < 2.5f / kBounceD) {
        u -= 2.25f / kBounceD;
        return 0.0625f - kBounceK * u * u;
    }
    u -= 2.625f / kBounceD;
    return 0.015625f - kBounceK * u * u;
}

float Raw(Ease ease, float t) {
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - Cos(t * kHalfPi);
        case Ease::OutSine:
            return Sin(t * kHalfPi);
        case Ease::InOutSine:
            return (1 - Cos(t * kPi)) / 2;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InOutQuad: {
            if (t < 0.5f) return 2 * t * t;
            float u = 1 - t;
            return 1 - 2 * u * u;
        }
        case Ease::InBounce:
            return InBounce(t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? InBounce(2 * t) / 2 : 0.5f + OutBounce(2 * t - 1) / 2;
    }
    return t;
}

}  // namespace

float Evaluate(Ease ease, float t) {
    // The ends are exact whatever rounding the curves carry, so a finished leg never drifts.
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    return Raw(ease, t);
}

}  // namespace engine
