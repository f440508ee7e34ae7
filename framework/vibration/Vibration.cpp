/*
 * Forwards each call to the haptics service, fetched through Current() every time so that no
 * reference to it is kept here.
 */
#include "framework/vibration/Vibration.h"

#include "engine/device/Haptics.h"

namespace Velmora_Utils::VibrationModule {

void Vibration::Vibrate(std::int64_t milliseconds) {
    engine::Haptics::Current().Vibrate(milliseconds);
}
void Vibration::Cancel() {
    engine::Haptics::Current().Cancel();
}
void Vibration::Vibrate() {
    engine::Haptics::Current().VibrateDefault();
}

}  // namespace Velmora_Utils::VibrationModule
