#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// Code points in a UTF-8 text (continuation bytes are not counted).
std::size_t Utf8Length(std::string_view s);
// Byte length of the first n code points.
std::size_t Utf8Prefix(std::string_view s, std::size_t codePoints);
// Removes the last code point; false when empty.
bool Utf8PopBack(std::string& s);

}  // namespace engine
