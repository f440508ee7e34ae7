/*
 * Builds the season dialog as a full-screen shade with a card on it, and a separate
 * SeasonDialogSetter that is given the parts it works on. The card starts with no picture and no
 * text, and the whole dialog starts switched off. Of the two buttons, the update one goes through
 * the setter, while the later one hides the dialog directly.
 */
#include "scenes/menu/SeasonDialog.h"

#include "engine/ui/Button.h"
#include "online/seasons/SeasonDialogSetter.h"
#include "scenes/art/Canvas.h"
#include "scenes/level/LevelAssets.h"
#include "scenes/level/LevelKit.h"
#include "scenes/menu/MenuKit.h"

namespace tsubaro::menu {

using engine::GameObject;
using namespace Velmora::Tsubaro;

void BuildSeasonDialog(GameObject* canvas) {
    GameObject* dialog = kit::Obj("SeasonDialog", canvas);
    kit::Stretch(dialog);
    kit::ImageOf(dialog, {0.03f, 0.02f, 0.06f, 0.72f}, nullptr, true);  // catches the menu's taps
    GameObject* card = Picture(dialog, "Card", {0.5f, 0.5f}, {0, 40}, {960, 1240}, nullptr,
                               art::Hex(0x2c2a5a), true);
    GameObject* top = Picture(card, "TopImage", {0.5f, 1}, {0, -270}, {900, 450}, nullptr);
    GameObject* info = Label(card, "InfoText", {0.5f, 0.5f}, {0, -40}, {860, 300}, "", 62,
                             art::Hex(0xf6ead2), true);
    // The season's name comes from the service: shown as it is, never read as markup, and
    // smaller when it is long enough to leave the card.
    auto* infoText = info->GetComponent<engine::Text>();
    infoText->richText = false;
    infoText->minFontSize = 24;
    GameObject* update = Pressable(card, "SeasonDialogUpdate", {0.5f, 0}, {0, 330}, {600, 170},
                                   MenuSprite("button_red"), "UPDATE", 84);
    GameObject* later = Pressable(card, "SeasonDialogClose", {0.5f, 0}, {0, 130}, {420, 130},
                                  MenuSprite("button_dark"), "Later", 60);
    dialog->SetActive(false);

    // The setter's object hangs on the canvas beside the dialog, not inside it: the dialog is
    // inactive from the start, and a child would be switched off along with it.
    GameObject* host = kit::Obj("SeasonDialogSetter", canvas);
    auto* setter = host->AddComponent<SeasonDialogSetter>();
    setter->m_seasonDialog = dialog;
    setter->m_topImage = top->GetComponent<engine::Image>();
    setter->m_topImage->preserveAspect = true;  // the season's picture may be of any shape
    setter->m_infoText = info->GetComponent<engine::Text>();
    LevelAssets& assets = LevelAssets::Get();
    // These are addresses, not copies: the setter sees both numbers as they stand when it reads
    // them, even if they change after the menu is built. The assets must therefore outlive the
    // setter.
    setter->m_currentSeasonNumber = &assets.currentSeasonNumber;
    setter->m_thisSeasonNumber = &assets.thisSeasonNumber;
    setter->m_appURL = kStoreAddress;

    update->GetComponent<engine::Button>()->onClick.Add(setter, &SeasonDialogSetter::OpenURL);
    auto* close = later->GetComponent<engine::Button>();
    close->onClick.Add(close, [dialog] { dialog->SetActive(false); });
}

}  // namespace tsubaro::menu
