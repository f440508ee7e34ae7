/*
 * Turns floats and doubles into short round-trip text through one template, with fixed spellings
 * for NaN and the infinities.
 */
#include "engine/core/NumberText.h"

#include <charconv>
#include <cmath>

namespace engine {

namespace {
template <class T>
std::string Shortest(T v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    return s == "-0" ? "0" : s;
}
}  // namespace

// Stays in float: 0.1f widened to double would print 0.10000000149011612.
std::string FloatText(float v) {
    return Shortest(v);
}
std::string DoubleText(double v) {
    return Shortest(v);
}

}  // namespace engine
