#include "engine/core/Trig.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// A fused multiply-add rounds once where the browser, which has none, rounds twice: the project
// builds with -ffp-contract=off so that no target (arm64, a -march build) fuses these sums.

namespace engine {

namespace {

constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kHalfPi = 0x1.921fb54442d18p+0;
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;

// The binary digits of 2/pi, 32 to a word, after a word of zeros for the digits left of the
// point: enough for the largest float.
constexpr std::uint32_t kTwoOverPiBits[] = {0x00000000, 0xA2F9836E, 0x4E441529, 0xFC2757D1,
                                            0xF534DDC0, 0xDB629599, 0x3C439041, 0xFE5163AB};

struct Reduced {
    double r;    // in [-pi/4, pi/4]
    unsigned q;  // quarter turns, mod 4
};

// |x| = r + q * pi/2, found exactly in integers: |x| = m * 2^e, and only the 96 digits of 2/pi
// that reach the two integer bits and the fraction below them matter.
Reduced Reduce(float ax) {
    if (ax <= kQuarterPi) return {ax, 0};
    std::uint32_t bits;
    std::memcpy(&bits, &ax, sizeof bits);
    const std::uint64_t m = (bits & 0x7fffffu) | 0x800000u;
    const int e = static_cast<int>(bits >> 23) - 150;
    // Digit i of 2/pi (i = 1 is the first after the point) sits at bit i + 31 of the table;
    // the window starts at digit e - 1, the least significant one that adds to x * 2/pi mod 4.
    const int start = e - 1 + 31;
    const int word = start / 32, shift = start % 32;
    using u128 = unsigned __int128;
    u128 w = 0;
    for (int k = 0; k < 4; ++k) w = (w << 32) | kTwoOverPiBits[word + k];
    const u128 window = (w << shift) >> 32;  // 96 digits
    const u128 product = window * m;         // x * 2/pi * 2^94, mod 2^96
    unsigned q = static_cast<unsigned>(product >> 94) & 3u;
    const u128 half = static_cast<u128>(1) << 93, one = half << 1;
    u128 frac = product & (one - 1);
    bool negative = false;
    if (frac >= half) {
        frac = one - frac;
        negative = true;
        q = (q + 1) & 3u;
    }
    const double hi = static_cast<double>(static_cast<std::uint64_t>(frac >> 41));
    const double lo = static_cast<double>(static_cast<std::uint64_t>(frac & ((u128{1} << 41) - 1)));
    const double f = (hi * 0x1p41 + lo) * 0x1p-94;
    const double r = f * kHalfPi;
    return {negative ? -r : r, q};
}

// Taylor series: on [-pi/4, pi/4] the first term left out is below 1e-19.
double SinPoly(double r) {
    const double z = r * r;
    const double p =
        -0x1.5555555555555p-3 +
        z * (0x1.1111111111111p-7 +
             z * (-0x1.a01a01a01a01ap-13 +
                  z * (0x1.71de3a556c734p-19 +
                       z * (-0x1.ae64567f544e4p-26 +
                            z * (0x1.6124613a86d09p-33 +
                                 z * (-0x1.ae7f3e733b81fp-41 + z * 0x1.952c77030ad4ap-49))))));
    return r + r * z * p;
}

double CosPoly(double r) {
    const double z = r * r;
    const double p =
        0x1.5555555555555p-5 +
        z * (-0x1.6c16c16c16c17p-10 +
             z * (0x1.a01a01a01a01ap-16 +
                  z * (-0x1.27e4fb7789f5cp-22 +
                       z * (0x1.1eed8eff8d898p-29 +
                            z * (-0x1.93974a8c07c9dp-37 +
                                 z * (0x1.ae7f3e733b81fp-45 + z * -0x1.6827863b97d97p-53))))));
    return 1.0 - 0.5 * z + z * z * p;
}

// atan(t) for t >= 0 (or NaN): folded onto [0, 1], then the angle halved three times,
// atan(t) = 2 atan(t / (1 + sqrt(1 + t^2))), so that the series runs on [0, tan(pi/32)].
double AtanNonNegative(double t) {
    const bool inverted = t > 1;
    if (inverted) t = 1 / t;
    for (int i = 0; i < 3; ++i) t = t / (1 + std::sqrt(1 + t * t));
    const double z = t * t;
    const double p = -0x1.5555555555555p-2 +
                     z * (0x1.999999999999ap-3 +
                          z * (-0x1.2492492492492p-3 +
                               z * (0x1.c71c71c71c71cp-4 +
                                    z * (-0x1.745d1745d1746p-4 +
                                         z * (0x1.3b13b13b13b14p-4 + z * -0x1.1111111111111p-4)))));
    const double a = 8 * (t + t * z * p);
    return inverted ? kHalfPi - a : a;
}

// The angle of (x, y) for finite x, y not both zero.
double Angle(double y, double x) {
    const double ay = std::fabs(y), ax = std::fabs(x);
    double a = ax == 0 ? kHalfPi : AtanNonNegative(ay / ax);
    if (x < 0) a = kPi - a;
    return std::signbit(y) ? -a : a;
}

}  // namespace

float Sin(float x) {
    if (!std::isfinite(x)) return x - x;
    const Reduced red = Reduce(std::fabs(x));
    double s;
    switch (red.q) {
        case 0:
            s = SinPoly(red.r);
            break;
        case 1:
            s = CosPoly(red.r);
            break;
        case 2:
            s = -SinPoly(red.r);
            break;
        default:
            s = -CosPoly(red.r);
            break;
    }
    // sin(-0) is -0.
    return static_cast<float>(std::signbit(x) ? -s : s);
}

float Cos(float x) {
    if (!std::isfinite(x)) return x - x;
    const Reduced red = Reduce(std::fabs(x));
    double c;
    switch (red.q) {
        case 0:
            c = CosPoly(red.r);
            break;
        case 1:
            c = -SinPoly(red.r);
            break;
        case 2:
            c = -CosPoly(red.r);
            break;
        default:
            c = SinPoly(red.r);
            break;
    }
    return static_cast<float>(c);
}

float Tan(float x) {
    if (!std::isfinite(x)) return x - x;
    const Reduced red = Reduce(std::fabs(x));
    const double s = SinPoly(red.r), c = CosPoly(red.r);
    const double t = (red.q & 1u) ? -c / s : s / c;
    return static_cast<float>(std::signbit(x) ? -t : t);
}

float Atan(float x) {
    if (std::isnan(x)) return x;
    const double a = AtanNonNegative(std::fabs(static_cast<double>(x)));
    return static_cast<float>(std::signbit(x) ? -a : a);
}

float Atan2(float y, float x) {
    if (std::isnan(x) || std::isnan(y)) return x + y;
    if (std::isinf(x) || std::isinf(y)) {
        double a;
        if (std::isinf(x) && std::isinf(y))
            a = x > 0 ? kQuarterPi : 3 * kQuarterPi;
        else if (std::isinf(x))
            a = x > 0 ? 0.0 : kPi;
        else
            a = kHalfPi;
        return static_cast<float>(std::signbit(y) ? -a : a);
    }
    if (y == 0) {
        // On the x axis: +-0 to the right (and at +0), +-pi to the left (and at -0).
        if (std::signbit(x))
            return std::signbit(y) ? static_cast<float>(-kPi) : static_cast<float>(kPi);
        return y;
    }
    return static_cast<float>(Angle(y, x));
}

float Asin(float x) {
    if (std::isnan(x)) return x;
    if (std::fabs(x) > 1) return (x - x) / (x - x);
    const double d = x;
    if (d == 0) return x;
    return static_cast<float>(Angle(d, std::sqrt((1 - d) * (1 + d))));
}

float Acos(float x) {
    if (std::isnan(x)) return x;
    if (std::fabs(x) > 1) return (x - x) / (x - x);
    const double d = x;
    const double s = std::sqrt((1 - d) * (1 + d));
    if (s == 0) return d > 0 ? 0.0f : static_cast<float>(kPi);
    return static_cast<float>(Angle(s, d));
}

}  // namespace engine
