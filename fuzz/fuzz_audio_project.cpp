// The audio project file: a fault is refused by an exception naming it, never a crash.
#include <exception>

#include "AssetFuzz.h"
#include "engine/audio/AudioProject.h"

using engine::AudioProject;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    try {
        const auto project = AudioProject::FromText(std::string(AsText(data, size)));
        for (const auto& event : project->events) (void)event.FindParam("Intensity");
    } catch (const std::exception&) {
    }
    return 0;
}
