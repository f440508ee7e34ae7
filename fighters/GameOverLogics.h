#pragma once
#include "engine/core/Component.h"

namespace Velmora::Tsubaro {

// The game-over menu's two buttons.
class GameOverLogics : public engine::Component {
public:
    // Play again: nothing timed and no last-turn subscriber survives into the new level.
    void ReloadGameLevel();
    void GoToMainMenu();
};

}  // namespace Velmora::Tsubaro
