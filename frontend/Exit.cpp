/*
 * Quits the engine, at once without a fade image and otherwise when the fade completes.
 */
#include "frontend/Exit.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/tween/TweenService.h"

namespace Velmora::Tsubaro {

void Exit::Update() {
    // The flag keeps a second Escape from starting another fade.
    if (engine::Input::GetKeyDown("Escape") && !m_applicationClosing) ExitApplication();
}

void Exit::ExitApplication() {
    m_applicationClosing = true;
    engine::Engine* eng = &gameObject().engine();
    if (!m_fadeImage) {
        eng->Quit();
        return;
    }
    // The callbacks capture the image and the engine, not this component, so those two must
    // outlive the fade.
    engine::Image* fade = m_fadeImage;
    fade->gameObject().SetActive(true);
    engine::Tweens()
        .FadeTo(
            fade, [fade] { return fade->color; }, [fade](engine::Color c) { fade->color = c; }, 1,
            m_fadeDuration)
        .OnComplete([eng] { eng->Quit(); });
}

}  // namespace Velmora::Tsubaro
