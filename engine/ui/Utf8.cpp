/*
 * Counts and cuts text by code point without decoding it: a byte whose top two bits are 10
 * continues a character, and any other byte starts one.
 */
#include "engine/ui/Utf8.h"

namespace engine {

namespace {
bool Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
}  // namespace

std::size_t Utf8Length(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) n += !Continuation(c);
    return n;
}

// For "abc" and 2 the third start is at index 2, so 2 is returned; a shorter text gives its whole
// size.
std::size_t Utf8Prefix(std::string_view s, std::size_t codePoints) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!Continuation(s[i]) && seen++ == codePoints) return i;
    return s.size();
}

bool Utf8PopBack(std::string& s) {
    if (s.empty()) return false;
    std::size_t i = s.size() - 1;
    while (i > 0 && Continuation(s[i])) --i;
    s.erase(i);
    return true;
}

}  // namespace engine
