#pragma once

namespace engine {
class GameObject;
}
namespace Velmora::Tsubaro {
class Play;
}

namespace tsubaro::menu {

// The how-to-play panel under the menu's canvas, inactive: a chain of five demonstrations
// (a tap, a double tap, a straight and a diagonal swipe, the crazy tap), the animated title,
// the pulsing OK ("HowToPlayOK", keeps the panel for next time) and "HowToPlayNoMore" (turns
// it off). Both start the duel through `play`.
engine::GameObject* BuildHowToPlayPanel(engine::GameObject* canvas, Velmora::Tsubaro::Play* play);

}  // namespace tsubaro::menu
