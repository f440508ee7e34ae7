/*
 * Drives a game controller's rumble through SDL. Commands get the device from Controller(), which
 * reuses the open one while it is attached and otherwise closes it and searches again. The open
 * controller is owned here, and the destructor closes it before quitting the subsystem it depends
 * on.
 */
#include "engine/device/SdlRumbleHaptics.h"

#include <SDL.h>

#include <algorithm>

namespace engine {

SdlRumbleHaptics::SdlRumbleHaptics() {
    m_initialised = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

SdlRumbleHaptics::~SdlRumbleHaptics() {
    if (m_controller) SDL_GameControllerClose(m_controller);
    if (m_initialised) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

SDL_GameController* SdlRumbleHaptics::Controller() {
    if (!m_initialised) return nullptr;
    if (m_controller && SDL_GameControllerGetAttached(m_controller)) return m_controller;
    if (m_controller) SDL_GameControllerClose(m_controller);
    m_controller = nullptr;
    // Refreshes SDL's view of the devices before they are counted.
    SDL_GameControllerUpdate();
    for (int i = 0; i < SDL_NumJoysticks() && !m_controller; ++i)
        if (SDL_IsGameController(i)) m_controller = SDL_GameControllerOpen(i);
    return m_controller;
}

bool SdlRumbleHaptics::connected() {
    return Controller() != nullptr;
}

void SdlRumbleHaptics::Vibrate(std::int64_t milliseconds) {
    if (milliseconds <= 0) return;
    // The cap of one minute is applied before narrowing to Uint32; without it 4294967297 ms would
    // wrap to 1.
    if (SDL_GameController* c = Controller())
        SDL_GameControllerRumble(c, 0x7fff, 0xffff,
                                 static_cast<Uint32>(std::min<std::int64_t>(milliseconds, 60000)));
}

void SdlRumbleHaptics::Cancel() {
    if (SDL_GameController* c = Controller()) SDL_GameControllerRumble(c, 0, 0, 0);
}

}  // namespace engine
