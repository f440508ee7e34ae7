#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Tsubaro {

// Class-wide data shared by the game and the web service, fixed when the program starts.
class StaticData {
public:
    // Words that let a player tag through the offensive-word check (exact case).
    static const std::array<std::string_view, 240> ALLOWED_WORDS;
    // Lower-case entries refused anywhere in a tag, case ignored; compiled in from
    // assets/online/offensive_words.txt.
    static const std::vector<std::string> OFFENSIVE_WORDS;
};

}  // namespace Velmora::Tsubaro
