#pragma once

namespace engine {
class GameObject;
}

namespace tsubaro::menu {

// The season dialog of the menu, hidden until the service's top image has arrived: the image,
// the announcement, "UPDATE" (the store page) and "Later" ("SeasonDialogClose"). Its
// SeasonDialogSetter runs when the menu starts.
void BuildSeasonDialog(engine::GameObject* canvas);

// The address the store button opens until the service names the latest version's.
inline constexpr const char* kStoreAddress =
    "https://play.google.com/store/apps/details?id=com.velmora.tsubaro";

}  // namespace tsubaro::menu
