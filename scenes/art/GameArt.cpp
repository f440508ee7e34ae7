/*
 * Gathers the registration of all the game's art sheets in one call and lists their names, so that
 * other code can go through the sheets without knowing who draws them.
 */
#include "scenes/art/GameArt.h"

namespace Velmora::Tsubaro {

void RegisterGameArt() {
    art::RegisterFighterSheets();
    art::RegisterEffectSheet();
    art::RegisterScenerySheet();
    art::RegisterInterfaceSheet();
    art::RegisterScreenSheet();
    art::RegisterMenuSheet();
}

const std::vector<std::string>& GameArtSheets() {
    // Built once on the first call, so the returned reference stays valid afterwards. The list is
    // kept by hand: a new sheet needs its name here, at the place matching its registration.
    static const std::vector<std::string> names = {kSheetNinja,
                                                   kSheetSamurai,
                                                   kSheetSamuraiSteady,
                                                   kSheetSamuraiGreen,
                                                   kSheetSamuraiSteadyGreen,
                                                   kSheetSamuraiBlue,
                                                   kSheetSamuraiSteadyBlue,
                                                   kSheetEffects,
                                                   kSheetScenery,
                                                   kSheetInterface,
                                                   kSheetScreens,
                                                   kSheetMenu};
    return names;
}

}  // namespace Velmora::Tsubaro
