#pragma once

namespace engine {
class Engine;
}

namespace tsubaro {

// The main menu "MainMenu": the duel's world at rest with drifting petals, the title, the Play
// control ("PlayButton", labelled Play) with the how-to-play panel, the audio and vibration
// switches, the two volume sliders with their spinning handles, the exit control and Escape.
// Empty, inactive boxes keep room for the online screens' controls: "RankingSlot",
// "PlayerTagSlot" and "CreditsTapTarget".
void BuildMainMenu(engine::Engine& engine);

}  // namespace tsubaro
