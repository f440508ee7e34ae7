#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tsubaro::service {

using Fields = std::vector<std::pair<std::string, std::string>>;

// "%41" -> "A"; with `plusIsSpace` (form bodies) "+" -> " ". Empty on a broken escape.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);

// An "application/x-www-form-urlencoded" body, fields in the sender's order. Empty when an
// escape is broken.
std::optional<Fields> ParseForm(std::string_view body);

// Percent-encodes everything but the unreserved characters; for clients and tests.
std::string PercentEncode(std::string_view text);

}  // namespace tsubaro::service
