#pragma once
#include "engine/device/Haptics.h"

typedef struct _SDL_GameController SDL_GameController;

namespace engine {

// Desktop vibration: the rumble of the first connected game controller, looked for again
// whenever none is open; without one every call does nothing.
class SdlRumbleHaptics : public HapticsBackend {
public:
    SdlRumbleHaptics();
    ~SdlRumbleHaptics() override;
    void Vibrate(std::int64_t milliseconds) override;
    void Cancel() override;
    void VibrateDefault() override { Vibrate(DefaultMilliseconds); }
    const char* name() const override { return "sdl rumble"; }

    bool initialised() const { return m_initialised; }
    bool connected();
    static constexpr std::int64_t DefaultMilliseconds = 400;

private:
    SDL_GameController* Controller();
    bool m_initialised = false;
    SDL_GameController* m_controller = nullptr;
};

}  // namespace engine
