#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Scene.h"

namespace Velmora::Tsubaro {

// The splash scene: loads "MainMenu" in the background, held until AllowSceneActivation.
class PresentationScreenBehaviour : public engine::Component {
public:
    std::shared_ptr<engine::AsyncLoad> m_loadingOperation;

    void Start() override;
    // Lets the menu replace the splash, now or as soon as its load is done.
    void AllowSceneActivation();

private:
    bool m_allowed = false;
};

}  // namespace Velmora::Tsubaro
