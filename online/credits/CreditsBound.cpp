#include "online/credits/CreditsBound.h"

#include <algorithm>

namespace Velmora::Tsubaro {

std::string BoundCredits(std::string_view text) {
    const std::size_t head = std::min(text.size(), kCreditsMaxBytes);
    std::size_t lines = 0;
    std::size_t end = std::string_view::npos;  // the line break the kept text stops at
    for (std::size_t at = 0; at < head; ++at) {
        if (text[at] != '\n') continue;
        end = at;
        if (++lines == kCreditsMaxLines) break;
    }
    const bool fits =
        text.size() <= kCreditsMaxBytes && (lines < kCreditsMaxLines || end + 1 == text.size());
    if (fits) return std::string(text);
    if (end == std::string_view::npos) {
        // One line longer than the bound: cut it where a character begins.
        end = kCreditsMaxBytes;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    }
    std::string out(text.substr(0, end));
    out += kCreditsCut;
    return out;
}

}  // namespace Velmora::Tsubaro
