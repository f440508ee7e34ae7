#pragma once

// The game's trigonometry, one definition in every build. The C libraries of the desktop and
// the browser round about one result in a hundred differently, and a duel must come out the
// same bit for bit wherever it runs, so these are computed here from +, -, *, / and sqrt
// alone (all exactly rounded), in double, and rounded once to float. Within one unit in the
// last place of the true value for every finite float; NaN and infinities as the C functions.
namespace engine {

float Sin(float x);
float Cos(float x);
float Tan(float x);
float Atan(float x);
// The angle of (x, y) in (-pi, pi], with the C function's signed zeros and infinities.
float Atan2(float y, float x);
float Asin(float x);
float Acos(float x);

}  // namespace engine
