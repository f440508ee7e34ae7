/*
 * Builds the schedule editor's scene: a header with the turns limit, a scrolling list of schedule
 * rows and a footer with the message and the actions. A DevOptionsScreen on the canvas is the
 * centre of it. The build hands it the schedule to edit, the parts it works with and two functions
 * that make further rows and time fields. Footer buttons call the screen directly, while buttons
 * inside a row call a small component on that row or time field, which holds a pointer to the
 * screen.
 */
#include "devtools/DevOptionsScreen.h"
#include "devtools/TimeRow.h"
#include "devtools/TimeScaleChangesRow.h"
#include "devtools/Timer.h"
#include "duel/TimeScaleChanges.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollContent.h"
#include "scenes/devtools/DevKit.h"
#include "scenes/devtools/DevScenes.h"
#include "scenes/level/LevelKit.h"

namespace tsubaro {

namespace {
using engine::GameObject;
using engine::TextAnchor;
using engine::Vec2;
using Velmora::Tsubaro::DevOptionsScreen;
using Velmora::Tsubaro::TimeRow;
using Velmora::Tsubaro::TimeScaleChangesRow;
namespace c = devkit::colors;

// Offsets from these anchors count upward, so things hung from kTop have a negative y and things
// standing on kBottom a positive one.
constexpr Vec2 kTop{0.5f, 1}, kBottom{0.5f, 0}, kCentre{0.5f, 0.5f};

// A schedule row: its turn and block probability on the left, its time scales on the right,
// a divider at the bottom (its lowest part, so the next row starts below it).
GameObject* BuildRow(GameObject* list, const std::string& name, DevOptionsScreen* screen) {
    // No pointer to the row's fields is kept here, so code that reads a row has to reach them
    // through the hierarchy. Treat the child names and their nesting as part of the row's
    // contract.
    GameObject* row = kit::Obj(name, list);
    engine::UIRect* box = kit::Box(row, kTop, {0, -20}, {1040, 760});
    // With the pivot on its top edge the row hangs from its position instead of being centred on
    // it.
    box->SetPivot({0.5f, 1});
    auto* forward = row->AddComponent<TimeScaleChangesRow>();
    forward->m_devOptionsScreen = screen;

    devkit::Label(row, "Number", kTop, {-380, -45}, {260, 70}, "Row", 44, TextAnchor::MiddleLeft,
                  {1, 0.8f, 0.45f, 1})
        ->bold = true;
    devkit::Button(row, "RemoveRow", kTop, {410, -45}, {200, 76}, "Remove", c::kAccent, 38)
        ->onClick.Add(forward, &TimeScaleChangesRow::Remove);
    devkit::Label(row, "TurnLabel", kTop, {-300, -130}, {400, 60}, "Turn", 38,
                  TextAnchor::MiddleLeft, c::kDim);
    devkit::Field(row, "Turn", kTop, {-300, -200}, {400, 90}, "1");
    devkit::Label(row, "BlockLabel", kTop, {-300, -300}, {400, 60}, "Block probability %", 38,
                  TextAnchor::MiddleLeft, c::kDim);
    devkit::Field(row, "BlockProbability", kTop, {-300, -370}, {400, 90}, "0");
    devkit::Label(row, "TimesLabel", kTop, {130, -45}, {300, 60}, "Time scales", 38,
                  TextAnchor::MiddleLeft, c::kDim);

    // The first time field and the add button share this parent, apart from the turn and block
    // fields, so the row's times stay together.
    GameObject* times = kit::Obj("Times", row);
    kit::Box(times, kTop, {230, -130}, {420, 90});
    devkit::Field(times, "Time", kCentre, {-60, 0}, {300, 90}, "1");
    engine::Button* add =
        devkit::Button(times, "AddTime", kCentre, {-60, -125}, {300, 90}, "+ time", c::kCalm, 40);
    GameObject* addObject = &add->gameObject();
    // AddTime needs to know which button was pressed, so a lambda passes the button's object
    // along.
    add->onClick.Add(forward, [forward, addObject] { forward->AddTime(addObject); });

    // The line covers 722 to 726 below the row's top, inside the row's 760. The add button ends at
    // 300 (130 + 125 + 45), which leaves the space between for more time fields.
    GameObject* divider = devkit::Panel(row, "Divider", kTop, {0, -724}, {1000, 4}, c::kQuiet);
    divider->GetComponent<engine::Image>()->raycastTarget = false;
    return row;
}

// An added time field: its field "Time" and a button that removes it.
GameObject* BuildTimeRow(GameObject* times, DevOptionsScreen* screen) {
    GameObject* o = kit::Obj("TimeRow", times);
    kit::Box(o, kCentre, {0, 0}, {300, 90});
    auto* forward = o->AddComponent<TimeRow>();
    forward->m_devOptionsScreen = screen;
    devkit::Field(o, "Time", kCentre, {0, 0}, {300, 90}, "");
    // The button lies outside the 300 wide box of its own row: the field ends at 150 from the
    // centre and the button runs from 165 to 265.
    devkit::Button(o, "RemoveTime", kCentre, {215, 0}, {100, 90}, "-", c::kAccent, 56)
        ->onClick.Add(forward, &TimeRow::Remove);
    return o;
}
}  // namespace

void BuildDevOptions(engine::Engine&) {
    GameObject* canvas = devkit::CameraAndCanvas(c::kBackground);
    auto* screen = canvas->AddComponent<DevOptionsScreen>();
    // The screen gets the address of the object EditableGame returns, not a copy, so both refer to
    // one schedule.
    screen->m_timeScaleChanges = &Velmora::Tsubaro::TimeScaleChanges::EditableGame();
    screen->m_schedulePath = Velmora::Tsubaro::TimeScaleChanges::PlayerPath();

    // Header: title, the session clock and the cycle length.
    devkit::Panel(canvas, "Header", kTop, {0, -150}, {1080, 300}, c::kPanel)
        ->GetComponent<engine::Image>()
        ->raycastTarget = false;
    devkit::Label(canvas, "Title", kTop, {-150, -70}, {740, 90}, "Difficulty schedule", 64)->bold =
        true;
    GameObject* clock = kit::Obj("Timer", canvas);
    kit::Box(clock, kTop, {430, -70}, {180, 80});
    kit::TextOf(clock, "0:00", 52, TextAnchor::MiddleRight, c::kDim);
    // Timer sits on the same object as the clock's text; no other link between the two is made
    // here.
    clock->AddComponent<Velmora::Tsubaro::Timer>();
    devkit::Label(canvas, "TurnsLimitLabel", kTop, {-300, -200}, {400, 80}, "Turns limit", 44);
    screen->m_turnsLimit = devkit::Field(canvas, "TurnsLimit", kTop, {100, -200}, {300, 90}, "");

    // The list: a scrolling viewport over the rows.
    GameObject* viewport = kit::Obj("Viewport", canvas);
    engine::UIRect* viewBox = kit::Box(viewport, kTop, {0, -310}, {1080, 1150});
    viewBox->SetPivot({0.5f, 1});
    // The position is given again once the pivot has moved to the top edge, so that 310 is the
    // distance to the viewport's top, 10 below the 300 high header.
    viewBox->SetAnchoredPosition({0, -310});
    // An alpha of 0.01 leaves the background visible while the viewport still has an image of its
    // own.
    kit::ImageOf(viewport, {0, 0, 0, 0.01f}, nullptr, true);
    GameObject* content = kit::Obj("TimeScaleChangesContent", viewport);
    // The starting height has room for one row of 760. It is less than the viewport's 1150.
    engine::UIRect* contentBox = kit::Box(content, kTop, {0, 0}, {1080, 870});
    contentBox->SetPivot({0.5f, 1});
    contentBox->SetAnchoredPosition({0, 0});
    viewport->AddComponent<engine::ScrollContent>()->content = contentBox;
    // This must be the same rect that ScrollContent moves, or the screen would work on a list
    // other than the one that scrolls.
    screen->m_timeScaleChangesContent = contentBox;
    BuildRow(content, "TimeScaleChangeRow", screen);
    // The first row above and the later ones come from the same BuildRow and differ only in name.
    // The lambdas are stored in the very screen they capture.
    screen->m_rowTemplate = [screen](GameObject* parent) {
        return BuildRow(parent, "Row", screen);
    };
    screen->m_timeRowTemplate = [screen](GameObject* parent) {
        return BuildTimeRow(parent, screen);
    };

    // What the last save or write said, then the actions.
    GameObject* footer = devkit::Panel(canvas, "Footer", kBottom, {0, 230}, {1080, 460}, c::kPanel);
    // The viewport ends 1460 below the top and the footer is 460 high, so they just meet on a
    // canvas 1920 high. On a lower one they overlap, and there it matters that the footer takes
    // touches.
    footer->GetComponent<engine::Image>()->raycastTarget = true;
    engine::Text* message =
        devkit::Label(canvas, "Message", kBottom, {0, 330}, {1020, 240},
                      "Edit the rows, then Save.", 34, TextAnchor::UpperLeft, c::kDim);
    message->richText = false;  // it quotes what was typed
    // A long list of mistakes or a deep path still fits the footer, smaller.
    message->minFontSize = 12;
    screen->m_message = message;
    // Four buttons of 250 at a spacing of 264 leave gaps of 14 and span -521 to 521.
    const Vec2 size{250, 120};
    devkit::Button(canvas, "AddRowButton", kBottom, {-396, 110}, size, "Add row", c::kQuiet)
        ->onClick.Add(screen, &DevOptionsScreen::AddRow);
    devkit::Button(canvas, "SaveButton", kBottom, {-132, 110}, size, "Save", c::kGood)
        ->onClick.Add(screen, [screen] { screen->SaveChanges(); });
    devkit::Button(canvas, "WriteButton", kBottom, {132, 110}, size, "Write file", c::kCalm)
        ->onClick.Add(screen, [screen] { screen->WriteToFile(); });
    devkit::Button(canvas, "DuelButton", kBottom, {396, 110}, size, "Try duel", c::kAccent)
        ->onClick.Add(screen, &DevOptionsScreen::TryDuel);
}

}  // namespace tsubaro
