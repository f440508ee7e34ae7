/*
 * Cuts a text into entries by moving views over it; only the lines kept are copied.
 */
#include "online/tags/WordList.h"

namespace Velmora::Tsubaro {

std::vector<std::string> ParseWordList(std::string_view text) {
    std::vector<std::string> entries;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Comes before the empty test, so that a blank "\r\n" line is skipped, not kept as "\r".
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        entries.emplace_back(line);
    }
    return entries;
}

}  // namespace Velmora::Tsubaro
