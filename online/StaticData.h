#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Tsubaro {

// Class-wide data of the online features, fixed when the program starts. The word lists are
// shared with the web service; the root address is the game's own (StaticDataUrl.cpp).
class StaticData {
public:
    // The web service root: an address ending in "/", to which a script name is appended
    // directly. Empty while the online features are off.
    static const std::string& URL_ROOT();
    // Words that let a player tag through the offensive-word check (exact case).
    static const std::array<std::string_view, 240> ALLOWED_WORDS;
    // The tag filter's offensive words: lower-case entries refused in a tag, case ignored, with
    // sound-alike entries ("~") and the ordinary words that excuse them ("+"); compiled in from
    // assets/online/offensive_words.txt.
    static const std::vector<std::string> OFFENSIVE_WORDS;
};

}  // namespace Velmora::Tsubaro
