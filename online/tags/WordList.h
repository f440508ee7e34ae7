#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Tsubaro {

// One entry a line; "\r\n" ends a line too. Empty lines and lines starting with "#" are skipped;
// every other character counts, trailing spaces included.
std::vector<std::string> ParseWordList(std::string_view text);

// The text of assets/online/offensive_words.txt, compiled in so that neither the game nor the
// web service can run with the list missing.
std::string_view OffensiveWordsText();

}  // namespace Velmora::Tsubaro
