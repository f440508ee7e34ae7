#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace Velmora::Tsubaro {

// The part of a credits text that is laid out: whole lines up to a size that one pass of the
// scroll shows many times over, then a line of its own with an ellipsis when there was more.
// Laying out more would cost a long frame and memory for text no one reads.
std::string BoundCredits(std::string_view text);

inline constexpr std::size_t kCreditsMaxBytes = 4096;
inline constexpr std::size_t kCreditsMaxLines = 120;
inline constexpr std::string_view kCreditsCut = "\n\u2026";
// What of the reply is fetched: one byte past the bound tells that there was more, so the
// start of a longer text is laid out just as the whole of it would be.
inline constexpr std::size_t kCreditsFetchBytes = kCreditsMaxBytes + 1;

}  // namespace Velmora::Tsubaro
