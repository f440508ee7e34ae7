#pragma once
#include <string>
#include <vector>

#include "engine/render/SpriteSheets.h"

namespace Velmora::Tsubaro {

// Sheet names of the duel's procedural art. Sprite names inside follow "<thing>_<clip>_<n>".
inline constexpr const char* kSheetNinja = "sheet_ninja";
inline constexpr const char* kSheetSamurai = "sheet_samurai";
inline constexpr const char* kSheetSamuraiSteady = "sheet_samurai_steady";
inline constexpr const char* kSheetSamuraiGreen = "sheet_samurai_green";
inline constexpr const char* kSheetSamuraiSteadyGreen = "sheet_samurai_steady_green";
inline constexpr const char* kSheetSamuraiBlue = "sheet_samurai_blue";
inline constexpr const char* kSheetSamuraiSteadyBlue = "sheet_samurai_steady_blue";
inline constexpr const char* kSheetEffects = "sheet_effects";  // slashes, hit flashes, lightning
inline constexpr const char* kSheetScenery = "sheet_scenery";  // tree, petals, background layers
inline constexpr const char* kSheetInterface = "sheet_interface";  // hearts, goals, arrows, bars
inline constexpr const char* kSheetScreens = "sheet_screens";      // vignettes, television static
// The splash and the menu: title, buttons, switches, sliders, the finger and the lesson pictures.
inline constexpr const char* kSheetMenu = "sheet_menu";

// Registers every sheet's factory; sheets are drawn on their first lookup.
void RegisterGameArt();
// Every sheet RegisterGameArt registers, in registration order.
const std::vector<std::string>& GameArtSheets();

namespace art {
void RegisterFighterSheets();
void RegisterEffectSheet();
void RegisterScenerySheet();
void RegisterInterfaceSheet();
void RegisterScreenSheet();
void RegisterMenuSheet();
}  // namespace art

}  // namespace Velmora::Tsubaro
