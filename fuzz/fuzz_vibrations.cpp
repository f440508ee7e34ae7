// The vibration patterns asset: a malformed file is refused by an exception, never a crash.
#include <exception>

#include "AssetFuzz.h"
#include "framework/vibration/VibrationsContainer.h"

using Velmora_Utils::VibrationModule::VibrationsContainer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    try {
        const VibrationsContainer container =
            VibrationsContainer::Parse(std::string(AsText(data, size)));
        for (const auto& playable : container.m_vibrationPlayables) {
            (void)container.GetPlayable(playable.m_id);
        }
    } catch (const std::exception&) {
    }
    return 0;
}
