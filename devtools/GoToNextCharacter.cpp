/*
 * Passes the scene name set on the component to the engine's loader.
 */
#include "devtools/GoToNextCharacter.h"

#include "engine/core/Engine.h"

void GoToNextCharacter::GoToNext() {
    engine::Engine::Current().LoadScene(m_sceneName);
}
