#include "scenes/menu/RankingScreens.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollContent.h"
#include "frontend/Play.h"
#include "online/ranking/RankingManager.h"
#include "online/tags/RankingPlayerTagManager.h"
#include "scenes/art/Canvas.h"
#include "scenes/level/LevelKit.h"
#include "scenes/menu/MenuKit.h"

namespace tsubaro::menu {

using namespace Velmora::Tsubaro;
using engine::GameObject;
using engine::Vec2;

namespace {

// Shared by the tabs and the marker, so that they stay on one line.
constexpr float kTabY = 620;
const engine::Color kInk = art::Hex(0x1d1b3a);
const engine::Color kErrorInk = art::Hex(0xff7a7a);

engine::Button* ButtonOf(GameObject* o) {
    return o->GetComponent<engine::Button>();
}

// A button that plays the menu's confirm sound, then does what it is for.
template <class F>
void OnPress(GameObject* button, Play* play, engine::Component* target, F&& fn) {
    // The object must already carry a Button, since the result is used unchecked. A null play is
    // allowed and only leaves out the sound.
    engine::Button* b = ButtonOf(button);
    if (play) b->onClick.Add(play, &Play::PlaySoundConfirm);
    b->onClick.Add(target, std::forward<F>(fn));
}

// A full-screen layer that takes every press, so nothing under it reacts.
GameObject* Screen(GameObject* canvas, const std::string& name, engine::Color shade) {
    GameObject* o = kit::Obj(name, canvas);
    kit::Stretch(o);
    kit::ImageOf(o, shade, nullptr, true);
    return o;
}

// One row of the board: its text on the root, pinned by its top-left corner.
GameObject* RankingRowTemplate(GameObject* parent) {
    GameObject* row = GameObject::Create("RankingRow", parent);
    engine::UIRect* box = kit::Box(row, {0, 1}, {0, 0}, {840, 130});
    box->SetPivot({0, 1});
    // One line a row, whatever the tag: a long one shrinks the row's letters, and one longer
    // still loses its middle, so the rank and the score both stay.
    engine::Text* text = kit::TextOf(row, "", 62, engine::TextAnchor::MiddleLeft);
    text->wrap = false;
    text->minFontSize = 44;
    text->cut = engine::TextLayoutOptions::Cut::Middle;
    return row;
}

// The label sits 30 units right of the tab's centre to leave room for the marker on its left. For
// Global, centred at x 332 and 380 wide, the tab runs from 142 to 522, and the 70-wide marker at
// 192 covers 157 to 227.
GameObject* Tab(GameObject* screen, const char* name, const char* caption, float x) {
    GameObject* tab = Picture(screen, name, {0.5f, 0.5f}, {x, kTabY}, {380, 120}, nullptr,
                              engine::Color::white(), true);
    tab->AddComponent<engine::Button>();
    Label(tab, "Label", {0.5f, 0.5f}, {30, 0}, {300, 100}, caption, 62, kInk, true);
    return tab;
}

RankingManager* BuildBoard(GameObject* canvas, Play* play) {
    GameObject* screen = Screen(canvas, "RankingScreen", art::Hex(0x1d1b3a, 0.97f));
    screen->SetActive(false);
    Label(screen, "RankingTitle", {0.5f, 0.5f}, {0, 800}, {800, 140}, "Ranking", 110,
          art::Hex(0xf6ead2), true);
    GameObject* close = Pressable(screen, "RankingClose", {0.5f, 0.5f}, {440, 800}, {130, 130},
                                  MenuSprite("button_round"), "X", 64);

    GameObject* local = Tab(screen, "LocalTab", "Local", -310);
    GameObject* global = Tab(screen, "GlobalTab", "Global", 332);
    GameObject* marker = Picture(screen, "TabMarker", {0.5f, 0.5f}, {192, kTabY}, {70, 70},
                                 InterfaceSprite("shuriken"));

    GameObject* view = Picture(screen, "RankingView", {0.5f, 0.5f}, {0, -40}, {940, 1150}, nullptr,
                               art::Hex(0x000000, 0.25f), true);
    GameObject* content = kit::Obj("Content", view);
    engine::UIRect* contentBox = kit::Box(content, {0, 1}, {0, 0}, {940, 300});
    contentBox->SetPivot({0, 1});
    contentBox->SetAnchoredPosition({0, 0});
    view->AddComponent<engine::ScrollContent>()->content = contentBox;

    // Under the board, between it and the tag button: the error also shows over the local
    // rows, and must not cover them.
    GameObject* loading = Label(screen, "LoadingText", {0.5f, 0.5f}, {0, -655}, {800, 80},
                                "Loading...", 56, engine::Color::white());
    loading->SetActive(false);
    GameObject* error = Label(screen, "RankingErrorText", {0.5f, 0.5f}, {0, -655}, {900, 80}, "",
                              56, kErrorInk, true);
    engine::Text* errorText = error->GetComponent<engine::Text>();
    errorText->wrap = false;
    errorText->minFontSize = 36;
    error->SetActive(false);
    // Opens the tag dialog over the board; BuildTagDialog wires it.
    Pressable(screen, "RankingTagButton", {0.5f, 0.5f}, {0, -770}, {600, 150},
              MenuSprite("button_red"), "Player tag", 70);

    auto* board = screen->AddComponent<RankingManager>();
    board->m_globalRankingBaseRow = RankingRowTemplate;
    board->m_loadingText = loading;
    board->m_errorText = error->GetComponent<engine::Text>();
    board->m_content = contentBox;
    board->m_localButton = local->GetComponent<engine::Image>();
    board->m_globalButton = global->GetComponent<engine::Image>();
    board->m_selectionIcon = engine::UIRect::Of(*marker);
    OnPress(local, play, board, [board] { board->ShowRanking("Local"); });
    OnPress(global, play, board, [board] { board->ShowRanking("Global"); });
    OnPress(close, play, board, [screen] { screen->SetActive(false); });
    return board;
}

// Hands the InputField back through the reference and returns the object that carries it. The
// typed text and the hint share the same box and left alignment, so typing begins where the hint
// began. The hint uses the same ink at 45% opacity to look unlike a real tag.
GameObject* TagField(GameObject* panel, engine::InputField*& field) {
    GameObject* o = Picture(panel, "PlayerTagField", {0.5f, 0.5f}, {0, 130}, {820, 130}, nullptr,
                            art::Hex(0xf6ead2), true);
    GameObject* text = Label(o, "Text", {0.5f, 0.5f}, {0, 0}, {760, 110}, "", 62, kInk);
    text->GetComponent<engine::Text>()->alignment = engine::TextAnchor::MiddleLeft;
    GameObject* hint = Label(o, "Placeholder", {0.5f, 0.5f}, {0, 0}, {760, 110},
                             "Type your player tag", 56, art::Hex(0x1d1b3a, 0.45f));
    hint->GetComponent<engine::Text>()->alignment = engine::TextAnchor::MiddleLeft;
    // The input sits on the background picture, whose raycast is on, so a press anywhere in the
    // 820 x 130 box lands on the field and not just on the text.
    field = o->AddComponent<engine::InputField>();
    field->characterLimit = 30;
    field->textComponent = text->GetComponent<engine::Text>();
    field->placeholder = hint;
    return o;
}

void BuildTagDialog(GameObject* canvas, Play* play, RankingManager* board) {
    GameObject* dialog = Screen(canvas, "PlayerTagDialog", art::Hex(0x000000, 0.6f));
    dialog->SetActive(false);
    GameObject* panel = Picture(dialog, "PlayerTagPanel", {0.5f, 0.5f}, {0, 100}, {960, 760},
                                nullptr, art::Hex(0x2c2a5a), true);
    Label(panel, "PlayerTagTitle", {0.5f, 0.5f}, {0, 280}, {880, 110}, "Your player tag", 72,
          art::Hex(0xf6ead2), true);
    engine::InputField* field = nullptr;
    TagField(panel, field);
    GameObject* suggest = Pressable(panel, "SuggestButton", {0.5f, 0.5f}, {-220, -200}, {400, 140},
                                    MenuSprite("button_dark"), "Suggest", 64);
    GameObject* done = Pressable(panel, "PlayerTagDone", {0.5f, 0.5f}, {220, -200}, {400, 140},
                                 MenuSprite("button_red"), "Done", 64);
    // Over the controls while an error blinks; the error itself shows above it.
    GameObject* blocker = kit::Obj("PlayerTagBlocker", panel);
    kit::Stretch(blocker);
    kit::ImageOf(blocker, art::Hex(0x000000, 0.3f), nullptr, true);
    blocker->SetActive(false);
    GameObject* error = Label(panel, "PlayerTagError", {0.5f, 0.5f}, {0, 0}, {920, 100}, "", 46,
                              {1, 0, 0, 1}, true);
    // The longest message keeps to one line.
    engine::Text* errorText = error->GetComponent<engine::Text>();
    errorText->wrap = false;
    errorText->minFontSize = 28;
    error->SetActive(false);

    GameObject* owner = kit::Obj("PlayerTags", canvas);
    auto* tags = owner->AddComponent<RankingPlayerTagManager>();
    tags->m_playerTag = field;
    tags->m_errorText = error->GetComponent<engine::Text>();
    tags->m_blocker = blocker;
    tags->m_rankingManager = board;
    tags->m_dialog = dialog;
    field->onEndEdit.Add(tags, &RankingPlayerTagManager::SetName);
    OnPress(suggest, play, tags, [tags] { tags->GetSuggestedName(); });
    // The field's edit ends before the press: Done waits for the answer to what it sent.
    OnPress(done, play, tags, [tags] { tags->Close(); });
    // Escape in the field gives up the typing and the dialog with it.
    field->onCancel.Add(tags, [dialog] { dialog->SetActive(false); });

    // A first start that found no service blinked its error in the closed dialog: with no tag
    // yet, opening asks for the suggestion again (unless the first is still on its way), and
    // its answer or error shows where the player looks.
    auto open = [tags] { tags->Open(); };
    OnPress(board->gameObject().FindChild("RankingTagButton"), play, tags, open);
    GameObject* slot = canvas->FindChild("PlayerTagSlot");
    GameObject* button = Pressable(slot, "PlayerTagButton", {0.5f, 0.5f}, {0, 0}, {440, 110},
                                   MenuSprite("button_dark"), "Player tag", 54);
    OnPress(button, play, tags, open);
    slot->SetActive(true);
}

}  // namespace

void BuildRankingScreens(GameObject* canvas, Play* play) {
    RankingManager* board = BuildBoard(canvas, play);
    GameObject* slot = canvas->FindChild("RankingSlot");
    GameObject* button = Pressable(slot, "RankingButton", {0.5f, 0.5f}, {0, 0}, {600, 150},
                                   MenuSprite("button_dark"), "Ranking", 80);
    GameObject* screen = &board->gameObject();
    // The lambda keeps a pointer to the screen, which is hidden on close and not destroyed, so it
    // can be opened again.
    OnPress(button, play, board, [screen] { screen->SetActive(true); });
    slot->SetActive(true);
    BuildTagDialog(canvas, play, board);
}

}  // namespace tsubaro::menu
