/*
 * Builds the how-to-play panel: a card with a title, a stage where a drawn finger acts out the
 * lessons, and two buttons that start the game. Each lesson is plain data, a caption and a list of
 * timed finger steps, which the build turns into a demo object with its pictures, its own finger
 * and one mark per step. The demos are linked in a ring and only the first starts active. Step
 * positions and picture positions share the same origin, the centre of the stage, so moving one
 * means moving the other. The panel is returned hidden.
 */
#include "scenes/menu/HowToPlayPanel.h"

#include <string>
#include <vector>

#include "engine/render/TrailRenderer.h"
#include "engine/ui/Button.h"
#include "frontend/HowToPlayOK.h"
#include "frontend/InstructionsAction.h"
#include "frontend/InstructionsManager.h"
#include "frontend/Play.h"
#include "frontend/TrailDots.h"
#include "scenes/art/Canvas.h"
#include "scenes/level/LevelKit.h"
#include "scenes/menu/MenuKit.h"

namespace tsubaro::menu {

using namespace Velmora::Tsubaro;
using engine::GameObject;
using engine::Vec2;

namespace {

// Where the finger waits between lessons: up in the corner, clear of the pictures and of the
// caption along the bottom.
constexpr Vec2 kRest{330, 330};
// The dots are a fixed pool made up front for each lesson's finger, all hidden at first.
constexpr int kTrailDots = 16;

// One leg of the finger's path: where it goes, measured from the stage's centre, how long it takes
// and whether the finger is down meanwhile. A step that repeats the previous position is a wait or
// a tap in place.
struct Step {
    Vec2 to;
    float seconds;
    bool pressing;
};

// The name serves twice, as the demo object's name and as the key by which Pictures chooses what
// to draw, so the two places must agree.
struct Lesson {
    const char* name;
    const char* caption;
    std::vector<Step> steps;
};

// The finger: a cursor box whose point is the fingertip, its free and pressed pictures, the
// trail it leaves while pressed and the dots that show that trail over the interface.
engine::UIRect* Finger(GameObject* demo, InstructionsAction* action) {
    GameObject* cursor = kit::Obj("Cursor", demo);
    engine::UIRect* rect = kit::Box(cursor, {0.5f, 0.5f}, kRest, {10, 10});
    // The picture's fingertip sits 0.42 of its width in and 10 units below its top.
    const Vec2 offset{160 * (0.5f - 0.42f), -(110 - 10)};
    // The offset comes to 12.8 right and 100 down. The picture's left edge is then at 12.8 - 80 =
    // -67.2, and 0.42 of 160 is 67.2, so the fingertip falls on the cursor's centre. Both pictures
    // use the same offset, so the tip does not jump when they swap.
    GameObject* free =
        Picture(cursor, "Free", {0.5f, 0.5f}, offset, {160, 220}, MenuSprite("finger_free"));
    GameObject* pressed =
        Picture(cursor, "Pressed", {0.5f, 0.5f}, offset, {160, 220}, MenuSprite("finger_pressed"));
    // The finger starts free and its trail off, which fits the lessons: each one opens with a step
    // that is not pressed.
    pressed->SetActive(false);
    auto* trail = cursor->AddComponent<engine::TrailRenderer>();
    trail->emitting = false;
    trail->time = 0.35f;
    trail->width = 0.08f;
    trail->minVertexDistance = 0.04f;
    action->m_cursor = rect;
    action->m_cursorFree = free;
    action->m_cursorPressed = pressed;

    GameObject* dots = kit::Obj("TrailDots", demo);
    kit::Stretch(dots);
    auto* shows = dots->AddComponent<TrailDots>();
    shows->m_trail = trail;
    shows->m_color = art::Hex(0xe8334a);
    for (int i = 0; i < kTrailDots; ++i) {
        GameObject* d = Picture(dots, "Dot", {0.5f, 0.5f}, {0, 0}, {40, 40},
                                MenuSprite("trail_dot"), shows->m_color);
        d->SetActive(false);
        shows->m_dots.push_back(d->GetComponent<engine::Image>());
    }
    // The dots go under the finger.
    cursor->SetParent(nullptr);
    // The cursor was made before the dots, so it is detached and attached again to come after them
    // among the demo's children, and so be drawn over them.
    cursor->SetParent(demo);
    return rect;
}

// Draws the still pictures behind the finger. A name that matches no branch falls through to the
// crazy-tap set, so a new lesson needs its own branch here. The goal heights, 60 and 110, are the
// same as the targets in Lessons.
void Pictures(GameObject* demo, const std::string& lesson) {
    if (lesson == "DemoTap" || lesson == "DemoDoubleTap") {
        Picture(demo, "Goal", {0.5f, 0.5f}, {0, 60}, {280, 280}, InterfaceSprite("goal"));
    } else if (lesson == "DemoSwipe") {
        Picture(demo, "Arrow", {0.5f, 0.5f}, {0, 60}, {460, 460}, InterfaceSprite("arrow_right"));
    } else if (lesson == "DemoDiagonal") {
        Picture(demo, "Arrow", {0.5f, 0.5f}, {0, 60}, {460, 460}, InterfaceSprite("arrow_upright"));
    } else {
        Picture(demo, "Goal", {0.5f, 0.5f}, {0, 110}, {240, 240}, InterfaceSprite("goal"));
        Picture(demo, "Bar", {0.5f, 0.5f}, {0, -110}, {620, 100}, InterfaceSprite("bar_crazytap"));
        // The bar spans -310 to 310 and this fill -280 to 100, so it starts 30 inside the bar's
        // left end and stops partway along it.
        Picture(demo, "Fill", {0.5f, 0.5f}, {-90, -110}, {380, 60}, nullptr, art::Hex(0x4fc3f7));
    }
}

// The order here is the order in which the demos are linked. Each lesson ends at kRest, the spot
// where Finger places a new cursor, so the next lesson takes over from the same place.
std::vector<Lesson> Lessons() {
    const Vec2 goal{0, 60}, crazy{0, 110};
    std::vector<Lesson> out;
    out.push_back(
        {"DemoTap",
         "Tap the circle",
         {{goal, 0.5f, false}, {goal, 0.18f, true}, {goal, 0.35f, false}, {kRest, 0.45f, false}}});
    out.push_back({"DemoDoubleTap",
                   "Tap it twice when it says so",
                   {{goal, 0.5f, false},
                    {goal, 0.13f, true},
                    {goal, 0.13f, false},
                    {goal, 0.13f, true},
                    {goal, 0.35f, false},
                    {kRest, 0.45f, false}}});
    // The first step brings the raised finger to the arrow's tail, and the pressed step then
    // covers 390 units, from -190 to 200, in 0.4 seconds. The start must stay a separate unpressed
    // step, or the stroke would begin at the resting corner.
    out.push_back({"DemoSwipe",
                   "Swipe along the arrow",
                   {{{-190, 60}, 0.5f, false},
                    {{200, 60}, 0.4f, true},
                    {{200, 60}, 0.3f, false},
                    {kRest, 0.45f, false}}});
    out.push_back({"DemoDiagonal",
                   "Diagonal arrows too",
                   {{{-135, -40}, 0.5f, false},
                    {{150, 210}, 0.4f, true},
                    {{150, 210}, 0.3f, false},
                    {kRest, 0.45f, false}}});
    std::vector<Step> drum = {{crazy, 0.45f, false}};
    // Six taps of 0.08 seconds down and 0.08 up last 0.96 seconds. With the 0.45 seconds of travel
    // at either end, the lesson takes 1.86 seconds.
    for (int i = 0; i < 6; ++i) {
        drum.push_back({crazy, 0.08f, true});
        drum.push_back({crazy, 0.08f, false});
    }
    drum.push_back({kRest, 0.45f, false});
    out.push_back({"DemoCrazyTap", "Crazy tap: tap as fast as you can!", drum});
    return out;
}

}  // namespace

GameObject* BuildHowToPlayPanel(GameObject* canvas, Play* play) {
    GameObject* panel = kit::Obj("HowToPlayPanel", canvas);
    kit::Stretch(panel);
    kit::ImageOf(panel, {0.03f, 0.02f, 0.06f, 0.72f}, nullptr, true);  // catches the menu's taps
    // Tall enough to hide the menu's settings down to the effects slider's shuriken.
    GameObject* card = Picture(panel, "Card", {0.5f, 0.5f}, {0, 0}, {960, 1800}, nullptr,
                               art::Hex(0x2c2a5a), true);
    // The enlarged letter swells up from the line's foot and pushes only the letters after it;
    // the box has room for it above the line.
    GameObject* title = Label(card, "Title", {0.5f, 1}, {0, -170}, {940, 250}, "How to play", 110,
                              art::Hex(0xf6ead2), true);
    engine::Text* titleText = title->GetComponent<engine::Text>();
    titleText->alignment = engine::TextAnchor::LowerCenter;
    titleText->placeByBaseSize = true;
    auto* manager = panel->AddComponent<InstructionsManager>();
    manager->m_title = title->GetComponent<engine::Text>();

    GameObject* demos = kit::Obj("Demos", card);
    kit::Box(demos, {0.5f, 0.5f}, {0, 140}, {860, 760});
    Picture(demos, "Stage", {0.5f, 0.5f}, {0, 0}, {860, 760}, nullptr, art::Hex(0x1d1b3a));
    std::vector<InstructionsAction*> chain;
    for (const Lesson& lesson : Lessons()) {
        GameObject* demo = kit::Obj(lesson.name, demos);
        kit::Stretch(demo);
        Pictures(demo, lesson.name);
        GameObject* caption = Label(demo, "Caption", {0.5f, 0}, {0, 70}, {840, 90}, lesson.caption,
                                    54, engine::Color::white(), true);
        // A caption keeps to one line, with no word left alone on a second.
        engine::Text* captionText = caption->GetComponent<engine::Text>();
        captionText->wrap = false;
        captionText->minFontSize = 40;
        auto* action = demo->AddComponent<InstructionsAction>();
        Finger(demo, action);
        for (std::size_t i = 0; i < lesson.steps.size(); ++i) {
            // The mark is an empty box with the same anchor and size as the cursor, so the step's
            // coordinates mean the same for both. The goals are added in step order.
            GameObject* mark = kit::Obj("Mark" + std::to_string(i), demo);
            InstructionsAction::Goal g;
            g.m_goal = kit::Box(mark, {0.5f, 0.5f}, lesson.steps[i].to, {10, 10});
            g.m_timeToAchieve = lesson.steps[i].seconds;
            g.m_isPressing = lesson.steps[i].pressing;
            action->m_goals.push_back(g);
        }
        // The chain is empty only for the first lesson, so that demo stays active and the others
        // start hidden. The check has to come before the push below.
        if (!chain.empty()) demo->SetActive(false);
        chain.push_back(action);
    }
    // Linked in a second pass because a demo needs the one after it to exist. The remainder closes
    // the ring: with five lessons, index 4 points to 5 % 5 = 0, the first one.
    for (std::size_t i = 0; i < chain.size(); ++i)
        chain[i]->m_actionThatActivates = &chain[(i + 1) % chain.size()]->gameObject();

    GameObject* ok = Pressable(card, "HowToPlayOK", {0.5f, 0}, {0, 390}, {520, 170},
                               MenuSprite("button_red"), "OK!", 84);
    ok->AddComponent<HowToPlayOK>();
    auto* okButton = ok->GetComponent<engine::Button>();
    // ToGameLevel takes a flag, so it needs a lambda instead of a plain method pointer. This
    // button passes true and the one below passes false; both then add the confirm sound.
    okButton->onClick.Add(play, [play] { play->ToGameLevel(true); });
    okButton->onClick.Add(play, &Play::PlaySoundConfirm);
    GameObject* noMore = Pressable(card, "HowToPlayNoMore", {0.5f, 0}, {0, 170}, {780, 130},
                                   MenuSprite("button_dark"), "Got it, don't show again", 46);
    auto* noMoreButton = noMore->GetComponent<engine::Button>();
    noMoreButton->onClick.Add(play, [play] { play->ToGameLevel(false); });
    noMoreButton->onClick.Add(play, &Play::PlaySoundConfirm);
    panel->SetActive(false);
    return panel;
}

}  // namespace tsubaro::menu
