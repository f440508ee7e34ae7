/*
 * Checks two pieces of the instructions frame by frame: a demonstration that walks a cursor from
 * marker to marker and then switches on the next one, and a title whose letters are enlarged in
 * turn. A test builds its objects, runs frames at 60 to a second, and compares which objects are
 * active, where the cursor is, or the text shown. Demo needs the stage that SetUp makes, and
 * hiding that stage halts the demonstration under it.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "engine/render/TrailRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "frontend/InstructionsAction.h"
#include "frontend/InstructionsManager.h"

using Velmora::Tsubaro::InstructionsAction;
using Velmora::Tsubaro::InstructionsManager;

namespace {

// One demonstration on a canvas: a cursor with its two pictures and a trail, and markers.
class Instructions : public TestWorld {
protected:
    engine::GameObject* Box(const std::string& name, engine::GameObject* parent, engine::Vec2 at) {
        engine::GameObject* o = Make(name, parent);
        auto* r = o->AddComponent<engine::UIRect>();
        r->SetAnchoredPosition(at);
        return o;
    }
    // Leaves cursor, free, pressed and trail pointing at the demonstration built last, so a test
    // with two must copy what it needs of the first before calling again. The markers and the
    // cursor share one parent, so their positions can be compared directly.
    InstructionsAction* Demo(const std::string& name,
                             std::vector<std::tuple<engine::Vec2, float, bool>> steps) {
        engine::Engine::BuildScope build(*eng);
        engine::GameObject* demo = Box(name, stage, {0, 0});
        cursor = Box("Cursor", demo, {0, 0});
        free = Make("Free", cursor);
        pressed = Make("Pressed", cursor);
        pressed->SetActive(false);
        trail = cursor->AddComponent<engine::TrailRenderer>();
        trail->emitting = false;
        auto* a = demo->AddComponent<InstructionsAction>();
        a->m_cursor = engine::UIRect::Of(*cursor);
        a->m_cursorFree = free;
        a->m_cursorPressed = pressed;
        for (auto& [at, seconds, pressing] : steps) {
            engine::GameObject* mark = Box("Mark", demo, at);
            a->m_goals.push_back({engine::UIRect::Of(*mark), seconds, pressing});
        }
        return a;
    }
    void SetUp() override {
        engine::GameObject* canvas = Make("Canvas");
        canvas->AddComponent<engine::Canvas>();
        stage = Box("Stage", canvas, {0, 0});
    }
    engine::GameObject *stage = nullptr, *cursor = nullptr, *free = nullptr, *pressed = nullptr;
    engine::TrailRenderer* trail = nullptr;
};

}  // namespace

// A step lasts 30 frames: lifted up to frame 30, pressed up to 60, then lifted again. Frame 75 is
// halfway through the last step, from y 0 to 200, hence 100.
TEST_F(Instructions, APressedStepShowsThePressedFingerAndTrailsOnlyDuringThatStep) {
    Demo("Swipe", {{{100, 0}, 0.5f, false}, {{400, 0}, 0.5f, true}, {{400, 200}, 0.5f, false}});
    struct Sample {
        int frames;  // from the start
        bool pressing;
    } samples[] = {{15, false}, {45, true}, {55, true}, {75, false}};
    int at = 0;
    for (Sample s : samples) {
        // The samples count from the start, so this runs just the frames still missing: 15, 30, 10
        // and 20.
        Frames(s.frames - at);
        at = s.frames;
        EXPECT_EQ(pressed->activeSelf(), s.pressing) << s.frames;
        EXPECT_EQ(free->activeSelf(), !s.pressing) << s.frames;
        EXPECT_EQ(trail->emitting, s.pressing) << s.frames;
    }
    EXPECT_NEAR(cursor->transform().localPosition().y, 100, 1) << "on its way to the last marker";
}

TEST_F(Instructions, ADemonstrationWithNoGoalsHandsOnAfterASecond) {
    InstructionsAction* next = Demo("Next", {{{50, 0}, 0.3f, false}});
    next->gameObject().SetActive(false);
    InstructionsAction* empty = Demo("Empty", {});
    empty->m_actionThatActivates = &next->gameObject();
    // The second is 60 frames: nothing has changed at 58, and by 61 the next one is on.
    Frames(58);
    EXPECT_TRUE(empty->gameObject().activeSelf());
    EXPECT_FALSE(next->gameObject().activeSelf());
    Frames(3);
    EXPECT_FALSE(empty->gameObject().activeSelf());
    EXPECT_TRUE(next->gameObject().activeSelf());
}

TEST_F(Instructions, AtTheEndTheCursorGoesHomeAndTheChainGoesRound) {
    InstructionsAction* a = Demo("A", {{{300, 0}, 0.2f, true}});
    engine::GameObject* cursorA = cursor;
    InstructionsAction* b = Demo("B", {{{0, 300}, 0.2f, false}});
    b->gameObject().SetActive(false);
    a->m_actionThatActivates = &b->gameObject();
    b->m_actionThatActivates = &a->gameObject();
    Frames(75);  // 0.2 s and the 1 s pause
    EXPECT_FALSE(a->gameObject().activeSelf());
    EXPECT_TRUE(b->gameObject().activeSelf());
    EXPECT_NEAR(cursorA->transform().localPosition().x, 0, 1e-4) << "back where it began";
    // B also takes 12 + 60 = 72 frames, so by frame 150 it has handed back and A is early in its
    // new round.
    Frames(75);
    EXPECT_TRUE(a->gameObject().activeSelf()) << "the last hands on to the first";
    EXPECT_FALSE(b->gameObject().activeSelf());
}

TEST_F(Instructions, ReopeningThePanelRestartsItsDemonstrationFromTheFirstStep) {
    Demo("Tap", {{{300, 0}, 0.5f, false}, {{300, 300}, 0.5f, true}});
    Frames(45);  // into the pressed step
    ASSERT_TRUE(pressed->activeSelf());
    stage->SetActive(false);
    Frames(120);
    // Frame 45 is 15 frames into the 30 of the second step, so y stays at 150; the margin is
    // little more than the 10 units covered in one frame.
    EXPECT_NEAR(cursor->transform().localPosition().y, 300 * 15 / 30.0f, 12)
        << "a hidden panel does not walk on";
    stage->SetActive(true);
    Frames(6);
    EXPECT_FALSE(pressed->activeSelf()) << "back in the first, lifted step";
    EXPECT_NEAR(cursor->transform().localPosition().y, 0, 1e-3);
    // Six frames of the first step reach an x of about 60, whereas carrying on would have left it
    // at 300.
    EXPECT_LT(cursor->transform().localPosition().x, 100);
}

namespace {
class Title : public TestWorld {
protected:
    engine::Text* Build(const std::string& title) {
        engine::Engine::BuildScope build(*eng);
        engine::GameObject* o = Make("Title");
        auto* text = o->AddComponent<engine::Text>();
        auto* m = o->AddComponent<InstructionsManager>();
        m->m_title = text;
        m->m_titleString = title;
        return text;
    }
};
}  // namespace

// A letter holds for 0.1 s, or 6 frames, so frame 7 shows the second one. Frame 31 is past the 30
// frames of the five letters, and frame 68 is past the 66 of a whole pass.
TEST_F(Title, AnEnlargedLetterRunsThroughTheTitleThenItRestsAndStartsAgain) {
    engine::Text* t = Build("Ninja");
    Frames(1);
    EXPECT_EQ(t->text(), "<size=200>N</size>inja");
    Frames(6);
    EXPECT_EQ(t->text(), "N<size=200>i</size>nja");
    Frames(24);  // 0.5 s in: the whole word, resting
    EXPECT_EQ(t->text(), "Ninja");
    Frames(37);  // 5 x 0.1 + 0.6 = 1.1 s a pass
    EXPECT_EQ(t->text(), "<size=200>N</size>inja");
}

// With no letters a pass is just the 0.6 s rest, 36 frames, so a round of 37 reaches into another
// pass.
TEST_F(Title, AnEmptyTitleShowsNothingAndWaitsAgain) {
    engine::Text* t = Build("");
    for (int pass = 0; pass < 3; ++pass) {
        Frames(37);
        EXPECT_EQ(t->text(), "");
    }
}
