#pragma once

namespace engine {
class GameObject;
}

namespace tsubaro::menu {

// The hidden credits: the menu's "CreditsTapTarget" becomes an invisible tap target whose
// every 25th tap opens "CreditsDialog", where the credits text scrolls up without end until
// "CreditsClose" hides it.
void BuildCreditsScreen(engine::GameObject* canvas);

}  // namespace tsubaro::menu
