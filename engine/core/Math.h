/*
 * Supplies the small float value types for points, vectors and colours, along with linear
 * interpolation and the degree-to-radian factor. Operators take their operands by copy and return
 * new values, so a call leaves its arguments as they were and expressions chain freely. Everything
 * is defined in the header and shares no mutable state.
 */
#pragma once
#include <cmath>

namespace engine {

struct Vec2 {
    float x = 0, y = 0;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    // Compares exactly, float by float: 0 equals -0, and a NaN makes a vector unequal even to
    // itself.
    friend bool operator==(Vec2 a, Vec2 b) = default;
    float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(Vec3 a, Vec3 b) = default;
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    Vec2 xy() const { return {x, y}; }
    static Vec3 one() { return {1, 1, 1}; }
    // The same vector with one coordinate replaced.
    Vec3 WithX(float v) const { return {v, y, z}; }
    Vec3 WithY(float v) const { return {x, v, z}; }
    Vec3 WithZ(float v) const { return {x, y, v}; }
};

// Channels are kept unclamped; only drawing clamps them.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(Color a, Color b) = default;
    static Color white() { return {1, 1, 1, 1}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color red() { return {1, 0, 0, 1}; }
    static Color green() { return {0, 1, 0, 1}; }
    static Color clear() { return {0, 0, 0, 0}; }
};

// Leaves t unclamped, so Lerp(10, 20, 1.5) runs past b to 25.
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
constexpr float kDeg2Rad = 3.14159265358979323846f / 180.0f;

}  // namespace engine
