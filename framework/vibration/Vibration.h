#pragma once
#include <cstdint>

namespace Velmora_Utils::VibrationModule {

// The thin adapter to the device vibrator (the engine's haptics service).
class Vibration {
public:
    Vibration() = delete;
    // Runs the vibrator for that long, replacing whatever vibration runs.
    static void Vibrate(std::int64_t milliseconds);
    // Stops the vibrator at once.
    static void Cancel();
    // The platform's plain default vibration, with no duration.
    static void Vibrate();
};

}  // namespace Velmora_Utils::VibrationModule
