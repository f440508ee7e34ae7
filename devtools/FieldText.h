#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace Velmora::Tsubaro {

// The editor's fields read whole or not at all, whatever the device's number format: a
// decimal takes "." or "," as its separator (one at most) and no exponent, hex, nan or inf;
// spaces around the number are allowed.
std::optional<float> ParseDecimalField(std::string_view text);
std::optional<std::int32_t> ParseWholeField(std::string_view text);

}  // namespace Velmora::Tsubaro
