/*
 * Fades an image's colour to opaque white over a given time, then raises the menu event if one is
 * set.
 */
#include "fighters/TVNoiseBehaviour.h"

#include "engine/core/GameObject.h"
#include "engine/tween/TweenService.h"

namespace Velmora::Tsubaro {

void TVNoiseBehaviour::Start() {
    m_image = gameObject().GetComponent<engine::Image>();
}

void TVNoiseBehaviour::SetAlphaIn(float time) {
    // SetAlphaIn may be called before Start has run, so the image is looked up here as well.
    if (!m_image) m_image = gameObject().GetComponent<engine::Image>();
    engine::Image* image = m_image;
    if (!image) return;
    auto* menu = m_onAppearGameOverMenu;
    engine::Tweens()
        .ColorTo(
            image, [image] { return image->color; }, [image](engine::Color c) { image->color = c; },
            engine::Color::white(), time)
        .OnComplete([menu] {
            if (menu) menu->Raise();
        });
}

}  // namespace Velmora::Tsubaro
