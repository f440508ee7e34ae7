/*
 * Builds the scene for composing a vibration pattern, trying it out and sending it under one of
 * four actions. The canvas carries a VibrationMakerController, which receives the row builder, the
 * parent for the rows, the progress display and the notices; the main buttons call its methods. No
 * pattern row is made during the build: BuildClip is only handed over as the template. An animated
 * fighter stands in the world beside the widgets, and its state buttons drive it without going
 * through the controller.
 */
#include <cmath>

#include "devtools/DrawSliderValue.h"
#include "devtools/GoToNextCharacter.h"
#include "devtools/RemoveOne.h"
#include "devtools/TriggerAnimation.h"
#include "devtools/VibrationMakerController.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollContent.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "online/StaticData.h"
#include "scenes/art/GameArt.h"
#include "scenes/devtools/DevKit.h"
#include "scenes/devtools/DevScenes.h"
#include "scenes/level/LevelKit.h"

namespace tsubaro {

namespace {
using engine::GameObject;
using engine::TextAnchor;
using engine::Vec2;
using Velmora::Tsubaro::RemoveOne;
using Velmora::Tsubaro::VibrationMakerController;
namespace c = devkit::colors;

constexpr Vec2 kTop{0.5f, 1}, kCentre{0.5f, 0.5f};
// Shared by the row's box, the list's height and the offset of the first row, so changing it here
// keeps the three in step.
constexpr float kRowHeight = 120;
constexpr float kLongestRow = 2;  // seconds
constexpr float kStep = 0.05f;    // seconds

// A pattern row; by child position: its number, the duration slider, the vibrate toggle and
// the remove button.
GameObject* BuildClip(GameObject* parent) {
    // Since parts are found by child position, the order of creation below matters: number 0,
    // duration 1, toggle 2, remove button 3. A new part belongs at the end, or the later ones
    // shift.
    GameObject* row = kit::Obj("Clip", parent);
    kit::Box(row, kCentre, {0, 0}, {1000, kRowHeight});
    kit::ImageOf(row, c::kPanel, nullptr, false);
    devkit::Label(row, "Number", kCentre, {-455, 0}, {80, 100}, "1", 46, TextAnchor::MiddleCenter,
                  {1, 0.8f, 0.45f, 1})
        ->bold = true;

    GameObject* duration = kit::Obj("Duration", row);
    engine::Slider* slider =
        devkit::Slider(duration, kCentre, {-130, 0}, {440, 56}, 0, kLongestRow);
    // Made after the slider's own parts, so within "Duration" this is the child after "Fill" and
    // "Handle".
    GameObject* value = kit::Obj("Value", duration);
    kit::Box(value, kCentre, {300, 0}, {140, 80});
    kit::TextOf(value, "", 44, TextAnchor::MiddleLeft)->raycastTarget = false;
    auto* draw = value->AddComponent<DrawSliderValue>();
    // Durations move in steps of 50 ms, so what is shown and sent reads cleanly.
    slider->onValueChanged.Add(slider, [slider](float v) {
        // Rounds to the nearest step: 0.37 / 0.05 is 7.4, which rounds to 7 and gives 0.35.
        // Writing the value back without notifying keeps this listener from setting itself off
        // again.
        slider->SetValueWithoutNotify(std::round(v / kStep) * kStep);
    });
    // Added after the rounding listener, so that with listeners run in the order they were added
    // the text shows the rounded value.
    slider->onValueChanged.Add(draw, [draw](float) { draw->DrawValue(); });
    // The starting value is already a whole number of steps (4 x 0.05). As it is set without
    // notifying, neither listener above runs for it.
    slider->SetValueWithoutNotify(0.2f);

    devkit::Toggle(row, "Vibrate", kCentre, {300, 0}, {170, 90}, "VIBRA", "pausa");

    engine::Button* remove =
        devkit::Button(row, "Remove", kCentre, {450, 0}, {90, 90}, "X", c::kAccent, 46);
    // The component sits on the button and is given no pointer to the row, so keep the button
    // directly under the row it belongs to.
    auto* removeOne = remove->gameObject().AddComponent<RemoveOne>();
    remove->onClick.Add(removeOne, &RemoveOne::Remove);
    return row;
}

// A card over the rest: its first child the text, then a button that hides it.
GameObject* Notice(GameObject* canvas, const std::string& name, const std::string& text) {
    GameObject* card = devkit::Panel(canvas, name, kCentre, {0, 0}, {920, 560}, c::kPanel);
    devkit::Label(card, "Text", kCentre, {0, 80}, {860, 320}, text, 50, TextAnchor::MiddleCenter);
    engine::Button* ok =
        devkit::Button(card, "OkButton", kCentre, {0, -170}, {300, 110}, "OK", c::kAccent);
    // The card is hidden, not destroyed, so the same notice can be shown again. The lambda's
    // pointer stays good because the button is a child of the card.
    ok->onClick.Add(ok, [card] { card->SetActive(false); });
    // Cards start hidden; whoever holds the returned pointer brings one up with SetActive.
    card->SetActive(false);
    return card;
}
}  // namespace

void BuildVibrationMaker(engine::Engine&) {
    GameObject* canvas = devkit::CameraAndCanvas(c::kBackground);
    auto* maker = canvas->AddComponent<VibrationMakerController>();
    maker->m_urlRoot = Velmora::Tsubaro::StaticData::URL_ROOT();
    // The function itself is assigned, so each call makes a fresh row under the parent it is
    // given.
    maker->m_clipTemplate = BuildClip;
    maker->m_signUpScene = kSignUpScene;

    devkit::Label(canvas, "Title", kTop, {-140, -70}, {760, 90}, "Vibration maker", 64)->bold =
        true;
    // The name is read from the settings once, while the scene is built; a later change to it does
    // not alter this label.
    engine::Text* tester = devkit::Label(canvas, "Tester", kTop, {-140, -150}, {760, 60},
                                         "Tester: " + engine::Settings::Current().GetString("USER"),
                                         40, TextAnchor::MiddleLeft, c::kDim);
    // The name as typed, on its one line: smaller when long, then cut.
    tester->richText = false;
    tester->wrap = false;
    tester->minFontSize = 28;
    tester->cut = engine::TextLayoutOptions::Cut::End;
    auto* next = canvas->AddComponent<GoToNextCharacter>();
    next->m_sceneName = kDevOptionsScene;
    devkit::Button(canvas, "EditorButton", kTop, {400, -90}, {240, 100}, "Schedule", c::kQuiet, 40)
        ->onClick.Add(next, &GoToNextCharacter::GoToNext);

    // A fighter that plays its states, for feeling a pattern against its moment.
    GameObject* samurai = kit::Obj("Samurai", nullptr, {0.4f, 1.6f, 0});
    auto* renderer = kit::Sprite(samurai, Velmora::Tsubaro::kSheetSamurai, "samurai_walk_0", 0);
    engine::Animator* animator =
        kit::Animated(samurai, "samurai", renderer,
                      {Velmora::Tsubaro::kSheetSamurai, Velmora::Tsubaro::kSheetSamuraiSteady});
    struct State {
        const char* label;
        int index;
    };
    // The index is stored beside the label because it does not follow the button order: "Block" is
    // the fifth button but uses 6.
    const State states[] = {{"Stop", 0}, {"Walk", 1}, {"Die", 2}, {"Slash", 3}, {"Block", 6}};
    // The count must match the table above. Buttons 200 wide stand 216 apart, centred at -432,
    // -216, 0, 216 and 432, so a sixth would not fit this line without new numbers.
    for (int i = 0; i < 5; ++i) {
        engine::Button* b =
            devkit::Button(canvas, std::string("State") + states[i].label, kTop,
                           {-432 + i * 216.0f, -760}, {200, 84}, states[i].label, c::kQuiet, 38);
        // Each button has its own trigger component holding its index, while all of them share the
        // one animator.
        auto* trigger = b->gameObject().AddComponent<TriggerAnimation>();
        trigger->m_animator = animator;
        trigger->m_index = states[i].index;
        b->onClick.Add(trigger, &TriggerAnimation::TriggerAnim);
    }

    // The rows, in a scrolling list.
    GameObject* viewport = kit::Obj("Viewport", canvas);
    engine::UIRect* viewBox = kit::Box(viewport, kTop, {0, -830}, {1040, 640});
    viewBox->SetPivot({0.5f, 1});
    viewBox->SetAnchoredPosition({0, -830});
    kit::ImageOf(viewport, {0, 0, 0, 0.25f}, nullptr, true);
    GameObject* list = kit::Obj("List", viewport);
    // The height is fixed at 20 x 120 = 2400, whatever the number of rows; the 640 high viewport
    // shows a little over five at a time.
    engine::UIRect* listBox = kit::Box(list, kTop, {0, 0}, {1040, 20 * kRowHeight});
    listBox->SetPivot({0.5f, 1});
    listBox->SetAnchoredPosition({0, 0});
    viewport->AddComponent<engine::ScrollContent>()->content = listBox;
    // Row n sits at 82 - n x its height from here: the first row just under the list's top.
    GameObject* rows = kit::Obj("ViewportContent", list);
    // The offset is -82 - 60 - 10 = -152. Row 0 at +82 is then centred at -70 and its top edge
    // lies 10 below the list's top; row 1 is centred at -190. The box has no height, so rows
    // anchored to its centre all measure from this one line.
    kit::Box(rows, kTop, {0, -82 - kRowHeight / 2 - 10}, {1000, 0});
    maker->m_viewportContent = rows;

    // Progress of a test: the slider, its elapsed and total texts.
    GameObject* timer = kit::Obj("TestTimer", canvas);
    kit::Box(timer, kTop, {0, -1530}, {700, 40});
    // Both texts are made before the slider's parts, which makes them the first two children. They
    // stand outside the bar: 160 wide and centred 90 beyond its end, each leaves a gap of 10.
    devkit::Label(timer, "Elapsed", {0, 0.5f}, {-90, 0}, {160, 60}, "0", 38,
                  TextAnchor::MiddleRight, c::kDim);
    devkit::Label(timer, "Total", {1, 0.5f}, {90, 0}, {160, 60}, "0", 38, TextAnchor::MiddleLeft,
                  c::kDim);
    // Slider places the object a second time, so these numbers have to agree with the Box call
    // above; a change to one alone would be lost or would move the bar.
    engine::Slider* progress = devkit::Slider(timer, kTop, {0, -1530}, {700, 40}, 0, 1);
    // The bar only displays progress from 0 to 1, so the player's finger must not move it.
    progress->interactable = false;
    maker->m_timer = timer;
    engine::Text* trying =
        devkit::Label(canvas, "InfoTrying", kTop, {0, -1490}, {700, 50}, "Vibrating...", 36,
                      TextAnchor::MiddleCenter, {1, 0.7f, 0.4f, 1});
    maker->m_infoTrying = &trying->gameObject();
    // Hidden until a test is running, and kept as an object so that the whole label can be
    // switched on and off.
    maker->m_infoTrying->SetActive(false);

    const Vec2 size{330, 110};
    devkit::Button(canvas, "AddButton", kTop, {-350, -1630}, size, "Add row", c::kQuiet)
        ->onClick.Add(maker, &VibrationMakerController::AddNewClip);
    devkit::Button(canvas, "RemoveAllButton", kTop, {0, -1630}, size, "Remove all", c::kQuiet)
        ->onClick.Add(maker, &VibrationMakerController::RemoveAllClips);
    devkit::Button(canvas, "TestButton", kTop, {350, -1630}, size, "Test", c::kGood)
        ->onClick.Add(maker, &VibrationMakerController::TestVibration);
    for (int action = 1; action <= 4; ++action) {
        // Odd actions go left and even ones right, the first two on the upper line: action 3 lands
        // at -262, -1860 and action 4 at 262, -1860.
        const float x = action % 2 ? -262 : 262, y = action <= 2 ? -1750 : -1860;
        // The lambda copies the action number, since the loop variable is gone by the time a
        // button is pressed.
        devkit::Button(canvas, "Send" + std::to_string(action), kTop, {x, y}, {510, 96},
                       "Send: " + VibrationMakerController::ActionLabel(action), c::kCalm, 34)
            ->onClick.Add(maker, [maker, action] { maker->SendData(action); });
    }

    // Notices over everything, each hidden by its OK button.
    GameObject* notices[2] = {
        Notice(canvas, "Advertisement", "Add a row first: there is nothing to send."),
        Notice(canvas, "InfoDone", ""),
    };
    // The cards are the last children added to the canvas. "InfoDone" starts with an empty text,
    // unlike "Advertisement", whose words are fixed above.
    maker->m_advertisement = notices[0];
    maker->m_infoDone = notices[1];
}

}  // namespace tsubaro
