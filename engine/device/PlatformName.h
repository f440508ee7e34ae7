#pragma once
#include <string>

namespace engine {

// The operating system the game runs on, as SDL names it: "Android", "iOS", "Linux",
// "Windows", "Mac OS X", ...
std::string PlatformName();

}  // namespace engine
