/*
 * Returns SDL's name for the running platform as an owned string.
 */
#include "engine/device/PlatformName.h"

#include <SDL.h>

namespace engine {

std::string PlatformName() {
    return SDL_GetPlatform();
}

}  // namespace engine
