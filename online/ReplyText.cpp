/*
 * Judges the outcome of a web request and turns raw reply text into something fit for one log
 * line. ServiceReached checks the network error before the HTTP error and logs a different warning
 * for each.
 */
#include "online/ReplyText.h"

#include <cstdio>

#include "engine/core/Debug.h"
#include "online/StaticData.h"

namespace Velmora::Tsubaro {

bool ServiceReached(const engine::HttpResult& r, const std::string& script) {
    if (r.networkError) {
        engine::Debug::LogWarning("Online: the web service at " + StaticData::URL_ROOT() +
                                  " cannot be reached (" + r.error + "); playing on without it");
        return false;
    }
    if (r.httpError) {
        engine::Debug::LogWarning("Online: the web service refused " + script + " (" + r.error +
                                  "); playing on without it");
        return false;
    }
    return true;
}

std::string QuoteReply(const std::string& text) {
    constexpr std::size_t kShown = 60;
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
        // Unsigned, because where char is signed the bytes of a UTF-8 character would be negative,
        // pass the test below 0x20 and be written as escapes.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
    // The count is of the raw bytes, not the escaped ones: a 61-byte text shows 60 and then " (61
    // bytes)".
    if (text.size() > kShown) out += " (" + std::to_string(text.size()) + " bytes)";
    return out;
}

}  // namespace Velmora::Tsubaro
