/*
 * Builds the settings key of a rank and reads the score back out of a stored entry.
 */
#include "fighters/LocalScores.h"

#include <charconv>

namespace Velmora::Tsubaro::LocalScores {

std::string Key(int rank) {
    return "LocalScore_" + std::to_string(rank);
}

std::optional<int> ScoreOf(const std::string& entry) {
    const std::string_view text = std::string_view(entry).substr(0, entry.find(':'));
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // "120:3" and "120" both give 120; "12x:3", an empty score or one too big for int gives none.
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

}  // namespace Velmora::Tsubaro::LocalScores
