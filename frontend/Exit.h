#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Image.h"

namespace Velmora::Tsubaro {

// The way out of the game: Escape (the phone's back button) or the exit control fades the
// screen out, then quits.
class Exit : public engine::Component {
public:
    engine::Image* m_fadeImage = nullptr;
    float m_fadeDuration = 0.2f;

    void Update() override;
    void ExitApplication();

private:
    bool m_applicationClosing = false;
};

}  // namespace Velmora::Tsubaro
