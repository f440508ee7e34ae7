/*
 * Converts between URL-encoded text and plain strings. ParseForm cuts the body at its separators
 * first and decodes the pieces afterwards, so an encoded %26 or %3D stays part of a value. One
 * broken escape fails the whole body.
 */
#include "service/FormCodec.h"

namespace tsubaro::service {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Two characters must follow the sign: "%4" has size 2 and is rejected at i = 0, "%41"
            // has size 3 and passes.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi << 4 | lo);
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<Fields> ParseForm(std::string_view body) {
    Fields fields;
    size_t at = 0;
    // An empty body makes one pass, adds nothing and returns an empty list, which is not a
    // failure.
    while (at <= body.size()) {
        size_t end = body.find('&', at);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view pair = body.substr(at, end - at);
        if (!pair.empty()) {
            // Only the first '=' splits: "a=b=c" gives a and "b=c". Without one the whole piece is
            // the name and the value is empty.
            const size_t eq = pair.find('=');
            auto name = PercentDecode(pair.substr(0, eq), true);
            auto value = PercentDecode(
                eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
            if (!name || !value) return std::nullopt;
            fields.emplace_back(std::move(*name), std::move(*value));
        }
        at = end + 1;
    }
    return fields;
}

std::string PercentEncode(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned matters: a negative char would index outside kDigits. Byte 0xC3 gives %C3.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        }
    }
    return out;
}

}  // namespace tsubaro::service
