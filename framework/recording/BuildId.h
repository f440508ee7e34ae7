#pragma once

namespace Velmora_Utils {

// Names the duel's code and data: it changes whenever they may change, and is the same for
// every build of one source tree. A recording replays only on its own build.
const char* DuelBuildId();

}  // namespace Velmora_Utils
