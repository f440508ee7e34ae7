#pragma once
#include <cstdint>
#include <string>

namespace Velmora_Utils::Variables {

// Shared variables: data assets with one public field read and written directly.
struct BoolVariable {
    bool value = false;
};
struct FloatVariable {
    float value = 0;
};
struct IntVariable {
    std::int32_t value = 0;
};
struct StringVariable {
    std::string value;
};

}  // namespace Velmora_Utils::Variables
