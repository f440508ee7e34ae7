#pragma once
#include <optional>
#include <string>

namespace Velmora::Tsubaro::LocalScores {

// The local top ten in the settings store: "LocalScore_1" (best) to "LocalScore_10", each
// holding the score, ":" and the season it was stored in.
inline constexpr int kEntries = 10;

std::string Key(int rank);
// The entry's score: the text before the first colon as a decimal integer; none when that text
// is not one (a damaged entry).
std::optional<int> ScoreOf(const std::string& entry);

}  // namespace Velmora::Tsubaro::LocalScores
