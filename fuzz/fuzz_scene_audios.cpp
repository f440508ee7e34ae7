// The per-scene audio records: a malformed file is refused by an exception, never a crash.
#include <exception>

#include "AssetFuzz.h"
#include "framework/audio/SceneAudiosContainer.h"

using namespace Velmora_Utils::AudioManagement;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    try {
        (void)ParseSceneAudiosContainers(std::string(AsText(data, size)));
    } catch (const std::exception&) {
    }
    return 0;
}
