// Animation files: an animator controller with its clips. A malformed one is refused by an
// exception; a loaded one answers for any time.
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "AssetFuzz.h"
#include "engine/anim/AnimatorController.h"

using engine::AnimatorController;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    const auto json = nlohmann::json::parse(AsText(data, size), nullptr, false);
    if (json.is_discarded()) return 0;
    try {
        const auto controller = AnimatorController::FromJson(json);
        (void)controller->DefaultIndex();
        for (const auto& state : controller->states()) {
            if (!state.clip) continue;
            for (double t : {-1.0, 0.0, 0.37, 1e9}) {
                (void)state.clip->SpriteAt(t);
                if (!state.clip->scales().empty()) (void)state.clip->ScaleAt(t);
            }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
