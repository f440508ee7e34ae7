#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/core/Trig.h"

namespace {

std::uint32_t Bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float FromBits(std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Floats in order as integers, so that neighbours differ by one.
std::int64_t Ordinal(float f) {
    const std::uint32_t u = Bits(f);
    return (u & 0x80000000u) ? -static_cast<std::int64_t>(u & 0x7fffffffu) : u;
}

std::int64_t Ulps(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : 1 << 30;
    const std::int64_t d = Ordinal(a) - Ordinal(b);
    return d < 0 ? -d : d;
}

struct Function {
    const char* name;
    float (*ours)(float);
    float (*libc)(float);
    long double (*exact)(long double);  // the reference, far more precise than a float
};

const Function kFunctions[] = {
    {"sin", engine::Sin, [](float x) { return std::sin(x); },
     [](long double x) { return std::sin(x); }},
    {"cos", engine::Cos, [](float x) { return std::cos(x); },
     [](long double x) { return std::cos(x); }},
    {"tan", engine::Tan, [](float x) { return std::tan(x); },
     [](long double x) { return std::tan(x); }},
    {"atan", engine::Atan, [](float x) { return std::atan(x); },
     [](long double x) { return std::atan(x); }},
    {"asin", engine::Asin, [](float x) { return std::asin(x); },
     [](long double x) { return std::asin(x); }},
    {"acos", engine::Acos, [](float x) { return std::acos(x); },
     [](long double x) { return std::acos(x); }},
};

// A fixed spread of finite floats of both signs, from the subnormals to the largest.
std::vector<float> Arguments(std::uint32_t stride) {
    std::vector<float> xs;
    for (std::uint64_t u = 0; u < 0x7f800000u; u += stride) {
        xs.push_back(FromBits(static_cast<std::uint32_t>(u)));
        xs.push_back(FromBits(static_cast<std::uint32_t>(u) | 0x80000000u));
    }
    // Hard cases: next to multiples of pi/2, where the reduction cancels most digits.
    for (float x : {0x1.921fb6p+0f, 0x1.921fb4p+0f, 0x1.921fb6p+1f, 0x1.2d97c8p+3f, 0x1.921fb6p+7f,
                    0x1.5fdbbep+22f, 0x1.fffffep+127f, 105414350.0f, 1e22f, 0.5f, 1.0f})
        xs.insert(xs.end(), {x, -x});
    return xs;
}

std::uint32_t NextRandom(std::uint64_t& s) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<std::uint32_t>(s >> 32);
}

}  // namespace

TEST(Trig, EveryFunctionIsWithinOneUlpOfTheTrueValue) {
    const std::vector<float> xs = Arguments(2039);
    for (const Function& f : kFunctions) {
        std::int64_t worst = 0, unlikeLibc = 0;
        float worstAt = 0;
        for (float x : xs) {
            const float ours = f.ours(x);
            const std::int64_t e = Ulps(ours, static_cast<float>(f.exact(x)));
            if (e > worst) worst = e, worstAt = x;
            unlikeLibc += ours != f.libc(x) && !std::isnan(ours);
        }
        EXPECT_LE(worst, 1) << f.name << " at " << worstAt;
        RecordProperty(std::string(f.name) + "_unlike_libc", static_cast<int>(unlikeLibc));
    }
}

TEST(Trig, Atan2IsWithinOneUlpOverThePlane) {
    std::uint64_t seed = 0x9e3779b97f4a7c15u;
    std::int64_t worst = 0;
    float worstY = 0, worstX = 0;
    for (int i = 0; i < 400000; ++i) {
        const std::uint32_t a = NextRandom(seed), b = NextRandom(seed);
        // Half anywhere among the floats, half at the sizes a screen or a world has.
        float y = FromBits(a), x = FromBits(b);
        if (i % 2)
            y = static_cast<std::int32_t>(a) / 65536.0f,
            x = static_cast<std::int32_t>(b) / 65536.0f;
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        const std::int64_t e = Ulps(engine::Atan2(y, x),
                                    static_cast<float>(std::atan2(static_cast<long double>(y), x)));
        if (e > worst) worst = e, worstY = y, worstX = x;
    }
    EXPECT_LE(worst, 1) << "at y " << worstY << ", x " << worstX;
}

// Against the precise functions rounded once, not the float ones: the browser's C library rounds
// pi/2 down where atan meets an infinity and acos a zero, a float below the nearest.
TEST(Trig, ZerosInfinitiesAndNaNAreTheCFunctionsOnes) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float specials[] = {0.0f, -0.0f, inf, -inf, nan, 1.0f, -1.0f, 2.0f, -2.0f};
    auto same = [](float a, float b) { return std::isnan(a) ? std::isnan(b) : Bits(a) == Bits(b); };
    for (const Function& f : kFunctions) {
        for (float x : specials) {
            if (std::isfinite(x) && x != 0 && std::fabs(x) <= 1) continue;
            EXPECT_TRUE(same(f.ours(x), static_cast<float>(f.exact(x))))
                << f.name << "(" << x << ")";
        }
    }
    // The signed zeros and infinities decide the quadrant.
    for (float y : specials) {
        for (float x : specials) {
            if (std::isfinite(x) && std::isfinite(y) && x != 0 && y != 0) continue;
            const float exact = static_cast<float>(std::atan2(static_cast<long double>(y), x));
            EXPECT_TRUE(same(engine::Atan2(y, x), exact)) << "atan2(" << y << ", " << x << ")";
        }
    }
}

// Pinned so that any build that rounds one result otherwise (a fused multiply-add, another
// compiler's constant folding, the browser's) fails here before it fails a replay.
TEST(Trig, ResultsAreTheSameBitsInEveryBuild) {
    std::uint64_t digest = 0xcbf29ce484222325u;
    auto mix = [&](float v) {
        const std::uint32_t u = std::isnan(v) ? 0x7fc00000u : Bits(v);
        for (int k = 0; k < 4; ++k) digest = (digest ^ ((u >> (8 * k)) & 0xffu)) * 0x100000001b3u;
    };
    for (float x : Arguments(65537))
        for (const Function& f : kFunctions) mix(f.ours(x));
    std::uint64_t seed = 1;
    for (int i = 0; i < 20000; ++i) {
        const float y = static_cast<std::int32_t>(NextRandom(seed)) / 1048576.0f;
        const float x = static_cast<std::int32_t>(NextRandom(seed)) / 1048576.0f;
        mix(engine::Atan2(y, x));
    }
    EXPECT_EQ(digest, 12722357798516429857u);
}
