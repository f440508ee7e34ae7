#pragma once
#include <string>

namespace engine {
class Engine;
class Settings;
}  // namespace engine

namespace Velmora::Tsubaro {

// At the start of a run: with good web service settings, configures the cipher and the
// HTTPS trust; without, the online features stay off (the settings said why, in the log).
// Returns whether the online features are on. The run's first request is the season's.
// Either way it makes the install key if the store has none.
bool StartOnline(engine::Engine& engine);

// The install key tells the web service that a tag is this install's: 32 bytes from the OS's
// random source as 64 lower-case hex digits, made at the first start and kept in the settings
// store under "InstallKey". It is a secret: nothing logs, shows, traces or records it.
// Makes one unless the store keeps a well-formed one already.
void MakeInstallKey(engine::Settings& store);
// The key to send, or empty: a key the store could not keep across runs (a busy, read-only or
// in-memory store, a failed write) is never sent, since a tag bound to it would be lost with it.
std::string InstallKey();

}  // namespace Velmora::Tsubaro
