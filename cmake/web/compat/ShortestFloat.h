#pragma once
// The shortest round-trip text of a float or double, laid out as std::to_chars(first, last,
// value) lays it out, and its reading back, from the C library's printf and strtod. For the
// browser build's C++ library, which has neither; the desktop tests hold it to std::to_chars.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>

namespace tsubaro_compat {

template <class T>
T ReadBack(const char* text) {
    if constexpr (std::is_same_v<T, float>)
        return std::strtof(text, nullptr);
    else
        return std::strtod(text, nullptr);
}

// The digits (no dot, no trailing zeros) and the decimal exponent of the first digit.
template <class T>
void ShortestDigits(T v, std::string& digits, int& exponent) {
    constexpr int kMost = std::is_same_v<T, float> ? 9 : 17;
    char buf[64];
    for (int precision = 1; precision <= kMost; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, static_cast<double>(v));
        if (ReadBack<T>(buf) == v || precision == kMost) break;
    }
    const char* e = std::strchr(buf, 'e');
    exponent = std::atoi(e + 1);
    digits.clear();
    for (const char* p = buf; p < e; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

template <class T>
std::to_chars_result ToChars(char* first, char* last, T v) {
    std::string out;
    if (std::signbit(v)) out += '-';
    const T a = std::fabs(v);
    if (std::isnan(v)) {
        out += "nan";
    } else if (std::isinf(v)) {
        out += "inf";
    } else if (a == 0) {
        out += '0';
    } else {
        std::string d;
        int e = 0;
        ShortestDigits(a, d, e);
        const int n = static_cast<int>(d.size());
        std::string sci = d.substr(0, 1);
        if (n > 1) sci += '.' + d.substr(1);
        char ex[16];
        std::snprintf(ex, sizeof ex, "e%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
        sci += ex;
        std::string fixed;
        if (e < 0) {
            fixed = "0." + std::string(static_cast<std::size_t>(-e - 1), '0') + d;
        } else if (e + 1 >= n) {
            // A whole number is written out exactly, as the desktop's library writes it (the
            // same length as the shortest digits padded with zeros).
            char whole[400];
            std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(a));
            fixed = whole;
        } else {
            fixed = d.substr(0, static_cast<std::size_t>(e + 1)) + '.' +
                    d.substr(static_cast<std::size_t>(e + 1));
        }
        // Fixed wins ties.
        out += fixed.size() <= sci.size() ? fixed : sci;
    }
    if (static_cast<std::size_t>(last - first) < out.size())
        return {last, std::errc::value_too_large};
    std::memcpy(first, out.data(), out.size());
    return {first + out.size(), std::errc()};
}

template <class T>
std::from_chars_result FromChars(const char* first, const char* last, T& value,
                                 std::chars_format fmt) {
    // What from_chars reads: an optional '-', digits with one optional dot, and an exponent
    // where the format allows one; no spaces, no '+', no hexadecimal.
    const char* p = first;
    if (p < last && *p == '-') ++p;
    const char* digitsStart = p;
    int digits = 0;
    while (p < last && *p >= '0' && *p <= '9') ++p, ++digits;
    if (p < last && *p == '.') {
        ++p;
        while (p < last && *p >= '0' && *p <= '9') ++p, ++digits;
    }
    if (digits == 0) return {first, std::errc::invalid_argument};
    const bool allowExp = fmt != std::chars_format::fixed;
    if (allowExp && p < last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < last && (*q == '+' || *q == '-')) ++q;
        if (q < last && *q >= '0' && *q <= '9') {
            while (q < last && *q >= '0' && *q <= '9') ++q;
            p = q;
        } else if (fmt == std::chars_format::scientific) {
            return {first, std::errc::invalid_argument};
        }
    } else if (fmt == std::chars_format::scientific) {
        return {first, std::errc::invalid_argument};
    }
    (void)digitsStart;
    const std::string text(first, p);
    errno = 0;
    const T v = ReadBack<T>(text.c_str());
    if (errno == ERANGE && (std::isinf(v) || v == 0)) return {p, std::errc::result_out_of_range};
    value = v;
    return {p, std::errc()};
}

}  // namespace tsubaro_compat
