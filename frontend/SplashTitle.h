#pragma once
#include "engine/core/Callbacks.h"
#include "engine/core/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace Velmora::Tsubaro {

// The splash's short animation: the emblem grows in, the title fades up, and when it has been
// seen for a moment the finish responses run (the scene wires what they do).
class SplashTitle : public engine::Component {
public:
    engine::GameObject* m_emblem = nullptr;
    engine::Text* m_title = nullptr;
    float m_duration = 1.4f;
    engine::Callbacks m_onFinished;

    // Seconds the splash was already on screen before this scene began, or none. The browser's
    // page shows a picture of the splash from the moment it opens: the hold counts from then,
    // and the emblem and title stand as that picture has them. A window and a headless run
    // have no such picture and play the whole animation.
    static float (*s_shownBefore)();

    void Start() override;
    bool finished() const { return m_finished; }

private:
    bool m_finished = false;
};

}  // namespace Velmora::Tsubaro
