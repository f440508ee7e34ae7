#pragma once

namespace engine {
class Engine;
}

namespace Velmora::Tsubaro {

// At the start of a run: with good web service settings, configures the cipher and the
// HTTPS trust; without, the online features stay off (the settings said why, in the log).
// Returns whether the online features are on. The run's first request is the season's.
bool StartOnline(engine::Engine& engine);

}  // namespace Velmora::Tsubaro
