// The game config: a JSON object of strings, anything else refused by an exception.
#include <exception>

#include "AssetFuzz.h"
#include "framework/config/GameConfig.h"

using Velmora_Utils::GameConfig;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    try {
        const GameConfig config = GameConfig::Parse(std::string(AsText(data, size)));
        (void)config.season();
        (void)config.Get("url_root", "none");
    } catch (const std::exception&) {
    }
    return 0;
}
