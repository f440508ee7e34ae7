#pragma once
#include <string>

namespace engine {

// The shortest text that reads back to the same float, with a dot: 0.3, 1.25, 2.
std::string FloatText(float value);
std::string DoubleText(double value);

}  // namespace engine
