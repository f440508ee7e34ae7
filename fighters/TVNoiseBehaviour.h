#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Image.h"
#include "framework/events/GameEvent.h"

namespace Velmora::Tsubaro {

// The television static that covers the level when the run ends.
class TVNoiseBehaviour : public engine::Component {
public:
    Velmora_Utils::GameEvent::GameEvent* m_onAppearGameOverMenu = nullptr;

    // Fades the static in over `time` real seconds, then brings up the game-over menu.
    void SetAlphaIn(float time);

    void Start() override;

private:
    engine::Image* m_image = nullptr;
};

}  // namespace Velmora::Tsubaro
