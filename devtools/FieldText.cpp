/*
 * Turns what a user typed into a number, or into nothing if any part of it does not fit. Both
 * parsers trim spaces and tabs and check the characters themselves before std::from_chars
 * converts, so exponents, "inf" and "nan" are refused.
 */
#include "devtools/FieldText.h"

#include <charconv>
#include <cmath>
#include <string>

namespace Velmora::Tsubaro {

namespace {
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
}  // namespace

std::optional<float> ParseDecimalField(std::string_view text) {
    text = Trim(text);
    std::string s(text);
    std::size_t at = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    int digits = 0, separators = 0;
    for (std::size_t i = at; i < s.size(); ++i) {
        if (IsDigit(s[i])) {
            ++digits;
        } else if (s[i] == '.' || s[i] == ',') {
            ++separators;
            // A comma counts as the decimal point: "1,5" gives 1.5 and "1,000" gives 1, while
            // "1,000.5" has two separators and is refused.
            s[i] = '.';
        } else {
            return std::nullopt;
        }
    }
    // This also rejects empty text, so s[0] exists below.
    if (digits == 0 || separators > 1) return std::nullopt;
    // from_chars takes no plus sign.
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    float value = 0;
    auto r = std::from_chars(first, s.data() + s.size(), value, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value == 0 ? 0.0f : value;  // no -0
}

std::optional<std::int32_t> ParseWholeField(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (std::size_t i = text.front() == '-' ? 1 : 0; i < text.size(); ++i)
        if (!IsDigit(text[i])) return std::nullopt;
    std::int32_t value = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // Catches what the digit check lets through: a lone "-" and values beyond 32 bits, such as
    // 3000000000.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace Velmora::Tsubaro
