#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/net/HttpWorker.h"

namespace Velmora_Utils {
class GameConfig;
}

namespace Velmora::Tsubaro {

// The web service settings of the client, checked: the root address, the cipher's pass phrase
// and initialisation vector, and the CA file that HTTPS trusts (none or empty: the system's
// store), and the time limits of every request (absent: the engine's defaults).
// The pass phrase and the IV are secrets: nothing writes them anywhere.
struct OnlineSettings {
    std::string urlRoot;
    std::string passPhrase;
    std::array<std::uint8_t, 16> iv{};
    std::string caFile;
    engine::HttpTimeouts timeouts;

    // One log line for each missing or malformed key, naming the key, never its value;
    // nullopt when any is wrong, and the online features stay off.
    static std::optional<OnlineSettings> FromConfig(const Velmora_Utils::GameConfig& config);
    // This run's, read from GameConfig::Game() on first use.
    static const std::optional<OnlineSettings>& Current();
};

}  // namespace Velmora::Tsubaro
