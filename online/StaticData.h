#pragma once
#include <string>

namespace Velmora::Tsubaro {

// Class-wide values of the online features, set once, when the class is first used.
class StaticData {
public:
    // The web service root: an address ending in "/", to which a script name is appended
    // directly. Empty while the online features are off.
    static const std::string& URL_ROOT();
};

}  // namespace Velmora::Tsubaro
