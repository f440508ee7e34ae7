/*
 * Checks outgoing addresses, then either records them or hands them to SDL. Open asks IsWebAddress
 * first, so a refused address reaches neither the record nor the system. With the system's browser
 * in use, an address is recorded only after SDL reports success.
 */
#include "engine/device/UrlOpener.h"

#include <SDL.h>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"

namespace engine {

namespace {
// Lowers only `text`, and only A to Z, so the prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The address as it came, quoted, with control characters written out and a long one cut,
// so that whatever arrived cannot bend the log.
std::string Shown(std::string_view url) {
    constexpr std::size_t kShown = 120;
    static const char* hex = "0123456789ABCDEF";
    std::string out = "\"";
    for (std::size_t i = 0; i < url.size() && i < kShown; ++i) {
        // Unsigned, so that u >> 4 below stays within 0 to 15 as an index into hex. A newline
        // comes out as \x0A; quotes and backslashes are escaped too, so the closing quote cannot
        // be mistaken.
        const auto u = static_cast<unsigned char>(url[i]);
        if (u < 0x20 || u == 0x7F || u == '"' || u == '\\') {
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += url[i];
        }
    }
    out += '"';
    // Gives the full size of the address as it came, not of the escaped text.
    if (url.size() > kShown) out += " (" + std::to_string(url.size()) + " bytes)";
    return out;
}
}  // namespace

UrlOpener& UrlOpener::Current() {
    return Engine::Current().GetService<UrlOpener>();
}

bool UrlOpener::IsWebAddress(std::string_view url) {
    std::size_t rest = 0;
    if (StartsWithNoCase(url, "https://"))
        rest = 8;
    else if (StartsWithNoCase(url, "http://"))
        rest = 7;
    else
        return false;
    // `rest` is the index just past the scheme, where the host has to begin. Nothing there, or the
    // start of a path, query or fragment, means the host is empty.
    if (rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#')
        return false;  // no host
    for (char c : url) {
        // With a signed char, bytes from 0x80 up would be negative and be refused as if they were
        // control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return false;
    }
    return true;
}

bool UrlOpener::Open(const std::string& url) {
    if (!IsWebAddress(url)) {
        Debug::LogWarning("OpenURL: refused " + Shown(url) + ": not an http or https address");
        return false;
    }
    if (!m_system) {
        m_opened.push_back(url);
        Debug::Log("OpenURL: " + url + " (recorded, not opened)");
        return true;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        Debug::LogWarning("OpenURL: the system could not open " + url + " (" + SDL_GetError() +
                          ")");
        return false;
    }
    m_opened.push_back(url);
    return true;
}

bool OpenURL(const std::string& url) {
    return UrlOpener::Current().Open(url);
}

}  // namespace engine
