#pragma once

namespace engine {
class GameObject;
}
namespace Velmora::Tsubaro {
class Play;
}

namespace tsubaro::menu {

// The menu's online screens in its two kept slots: the "RankingButton" opens the ranking
// screen ("RankingScreen": local and global tabs, a scrolling board, the loading and error
// texts) and the "PlayerTagButton" the player-tag dialog ("PlayerTagDialog": the tag field,
// the suggestion button, the blinking error and its blocker), also reached from the ranking
// screen. The tag's owner ("PlayerTags") starts with the menu.
void BuildRankingScreens(engine::GameObject* canvas, Velmora::Tsubaro::Play* play);

}  // namespace tsubaro::menu
