#include "scenes/menu/CreditsScreen.h"

#include "engine/ui/Button.h"
#include "framework/audio/EventPaths.h"
#include "frontend/OnTouchTrigger.h"
#include "online/credits/Credits.h"
#include "scenes/art/Canvas.h"
#include "scenes/level/LevelKit.h"
#include "scenes/menu/MenuKit.h"

namespace tsubaro::menu {

using engine::GameObject;
using namespace Velmora::Tsubaro;
namespace Paths = Velmora_Utils::AudioManagement::EventPaths;

void BuildCreditsScreen(GameObject* canvas) {
    GameObject* dialog = kit::Obj("CreditsDialog", canvas);
    kit::Stretch(dialog)->clipChildren = true;
    kit::ImageOf(dialog, art::Hex(0x12102a, 0.96f), nullptr, true);  // catches the menu's taps
    // Held by its top, which starts low on the screen; the credits keep the box as tall as
    // the lines, and the scroll carries the last of them up past the dialog's top.
    GameObject* text = kit::Obj("CreditsText", dialog);
    kit::Box(text, {0.5f, 0.5f}, {0, -500}, {940, 1800})->SetPivot({0.5f, 1});
    kit::TextOf(text, "TSUBARO\n\nThe credits are on their way...", 58,
                engine::TextAnchor::UpperCenter, art::Hex(0xf6ead2));
    GameObject* close = Pressable(dialog, "CreditsClose", {1, 1}, {-110, -110}, {150, 150},
                                  MenuSprite("button_round"), "");
    Picture(close, "Icon", {0.5f, 0.5f}, {0, 4}, {120, 120}, MenuSprite("icon_close"));
    dialog->SetActive(false);

    auto* credits = kit::Obj("Credits", canvas)->AddComponent<Credits>();
    credits->m_ostEvent = Paths::Credits;
    credits->m_creditsDialog = dialog;
    credits->m_creditsText = text->GetComponent<engine::Text>();
    close->GetComponent<engine::Button>()->onClick.Add(credits, &Credits::Deactivate);

    // The menu keeps a box for the tap target; it catches taps without being seen.
    GameObject* target = canvas->FindChild("CreditsTapTarget");
    if (!target) return;
    kit::ImageOf(target, {0, 0, 0, 0}, nullptr, true);
    auto* taps = target->AddComponent<Velmora::Tsubaro::OnTouchTrigger>();
    taps->m_events.Add(credits, &Credits::TryActivateCredits);
    target->SetActive(true);
}

}  // namespace tsubaro::menu
