/*
 * Checks the count of lives, the hearts that show it and the white flash. LivesController and
 * UIFlash work on the same IntVariable that the tests read and write, and raised events are
 * counted as lines in the journal. A heart leaves through its loss clip, whose last event
 * deactivates the object, and returns when it is activated again. Effects run over time, so the
 * tests step frames of a sixtieth of a second to look at either side of each moment.
 */
#include <gtest/gtest.h>

#include "FighterWorld.h"
#include "duel/TimeController.h"
#include "engine/ui/Image.h"
#include "fighters/LifeBehaviour.h"
#include "fighters/LivesController.h"
#include "fighters/UIFlash.h"

using namespace fightertest;
using Velmora::Tsubaro::LifeBehaviour;
using Velmora::Tsubaro::LivesController;
using Velmora::Tsubaro::TimeController;
using Velmora::Tsubaro::UIFlash;

namespace {

// A heart: "Failed" plays the loss clip, which ends with Destroy; "Appear" the return.
std::shared_ptr<engine::AnimatorController> HeartController() {
    auto c = std::make_shared<engine::AnimatorController>();
    c->AddState("Shown", Clip("shown", "heart", 1, true));
    // Destroy sits at the very end of the clip, so the broken heart is seen for the full 0.25 s
    // before it goes.
    c->AddState("Lose", Clip("lose", "heart_broken", 0.25f, false, {{0.25f, "Destroy"}}));
    c->AddState("Return", Clip("return", "heart", 0.25f, false));
    c->AddTrigger("Failed", "Lose");
    c->AddTrigger("Appear", "Return");
    return c;
}

class LivesTest : public FighterWorld {
protected:
    ~LivesTest() override { eng.reset(); }  // the engine goes before the events it points at
    LivesTest() {
        Listen(lastLife, "lastLife");
        Listen(lastLifeTo2, "lastLifeTo2");
        Listen(death, "death");
        {
            engine::Engine::BuildScope build(*eng);
            lives = Make("Lives")->AddComponent<LivesController>();
            lives->m_lifesCount = &count;
            lives->m_onLastLife = &lastLife;
            lives->m_onLastLifeTo2 = &lastLifeTo2;
            lives->m_onNinjaDeath = &death;
            lives->m_lastHeartParam = Paths::LastHeartParam;
            // The order in the list decides which heart goes: a loss takes the one at the index of
            // the new count, so the first loss, down to 2, takes heart 2.
            for (int i = 0; i < 3; ++i) {
                engine::GameObject* h = Make("heart" + std::to_string(i));
                h->AddComponent<engine::Image>();
                h->transform().SetLocalPosition({100.0f * i, 0, 0});
                auto* a = h->AddComponent<engine::Animator>();
                a->SetController(HeartController());
                auto* heart = h->AddComponent<LifeBehaviour>();
                // The clip knows its event only by name; this ties the name to the component's
                // method, which makes a lost heart vanish.
                a->BindEvent("Destroy", heart, &LifeBehaviour::Destroy);
                lives->m_lifes.push_back(heart);
            }
        }
        Frames(1);
    }
    static void ExpectNear(engine::Vec2 a, engine::Vec2 b) {
        EXPECT_NEAR(a.x, b.x, 1e-3f);
        EXPECT_NEAR(a.y, b.y, 1e-3f);
    }
    float LastHeart() { return rec().global(Paths::LastHeartParam); }
    bool Shown(int i) const { return lives->m_lifes[i]->gameObject().activeSelf(); }

    GameEvent lastLife, lastLifeTo2, death;
    Velmora_Utils::Variables::IntVariable count;
    LivesController* lives = nullptr;
};

}  // namespace

TEST_F(LivesTest, ThreeLossesFromTheStart) {
    struct Step {
        int count, lastLife, death;
        float param;
    };
    // The fixture never writes the count; it stands at three once the first frame has run.
    EXPECT_EQ(count.value, 3);
    const float untouched = LastHeart();
    // Going to 2 changes the count alone. Reaching 1 raises lastLife and sets the parameter to 1;
    // reaching 0 raises death and sets it to 0. A fourth loss leaves the count at 0 but raises
    // death again.
    const Step steps[] = {{2, 0, 0, untouched}, {1, 1, 0, 1}, {0, 1, 1, 0}, {0, 1, 2, 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        lives->TakeLife();
        // 20 frames are 0.33 s, enough for the 0.25 s loss clip to end.
        Frames(20);
        EXPECT_EQ(count.value, steps[i].count);
        EXPECT_EQ(j.Count("lastLife"), steps[i].lastLife);
        EXPECT_EQ(j.Count("death"), steps[i].death);
        EXPECT_EQ(LastHeart(), steps[i].param);
        // Loss i takes heart 2 - i and must leave heart 1 - i: the first hides heart 2 and not
        // heart 1. The third has no heart below it to check, and the fourth none to take.
        if (i < 3) {
            EXPECT_FALSE(Shown(2 - i));  // the loss clip took its heart away
            if (i < 2) {
                EXPECT_TRUE(Shown(1 - i));
            }
        }
    }
}

TEST_F(LivesTest, RegainOnlyWhileTheLastTurnLastsIntoTheNextFrame) {
    struct Case {
        const char* name;
        int start;
        bool lastTurn, clearedSameFrame;
        int after, to2;
    };
    for (Case c : {Case{"back to two", 1, true, false, 2, 1},
                   Case{"zero to one, no event", 0, true, false, 1, 0},
                   Case{"two to three", 2, true, false, 3, 0},
                   Case{"never above three", 3, true, false, 3, 0},
                   Case{"ordinary turn", 1, false, false, 1, 0},
                   Case{"turn ends in the same frame", 1, true, true, 1, 0}}) {
        SCOPED_TRACE(c.name);
        // Hearts lost in the case before are inactive and must be back before they can be lost
        // again.
        for (LifeBehaviour* h : lives->m_lifes) h->gameObject().SetActive(true);
        Frames(60);
        // Taking lives, instead of writing the start value, keeps the hearts in step with the
        // count: a start of 1 takes two lives and hides hearts 2 and 1.
        count.value = 3;
        while (count.value > c.start) lives->TakeLife();
        Frames(20);
        j.lines.clear();
        const float param = LastHeart();
        TimeController::m_isLastTurn = c.lastTurn;
        lives->AddLife();
        // The flag counts again in the next frame, so clearing it after the call still cancels the
        // regain.
        if (c.clearedSameFrame) TimeController::m_isLastTurn = false;
        EXPECT_EQ(count.value, c.start);  // not before the next frame
        Frames(1);
        EXPECT_EQ(count.value, c.after);
        EXPECT_EQ(j.Count("lastLifeTo2"), c.to2);
        // The loss that left one life had set the parameter to 1, and going back to two clears it;
        // in the other cases it must stay as it was.
        EXPECT_EQ(LastHeart(), c.to2 ? 0 : param);
        // The heart that returns is at the index of the old count: from 1 to 2 it is heart 1.
        if (c.after > c.start) {
            EXPECT_TRUE(Shown(c.start));
        }
        Frames(60);
        // The flag is static and would otherwise still be set during the next case's losses.
        TimeController::m_isLastTurn = false;
    }
}

TEST_F(LivesTest, OnlyALaterEnablingFliesTheHeartBack) {
    // A lost heart is only deactivated, so these pointers stay good through the loss and the
    // return.
    LifeBehaviour* heart = lives->m_lifes[2];
    engine::UIRect* rect = heart->m_rect;
    const engine::Vec2 size = rect->size();
    const engine::Vec3 home = heart->transform().position();
    EXPECT_EQ(heart->m_animator->currentState(), "Shown");  // the level's first enabling

    lives->TakeLife();
    Frames(20);
    EXPECT_FALSE(Shown(2));
    TimeController::m_isLastTurn = true;
    lives->AddLife();
    Frames(1);
    EXPECT_TRUE(Shown(2));
    // It comes back three times as large and one unit right and down of home, then shrinks into
    // place.
    ExpectNear(rect->size(), size * 3);
    EXPECT_EQ(heart->transform().position(), (home + engine::Vec3{1, -1, 0}));
    EXPECT_EQ(heart->m_animator->currentState(), "Return");
    Frames(29);  // the way back waits 0.5 s
    ExpectNear(rect->size(), size * 3);
    // 30 frames, or 0.5 s, have passed since the return began; by frame 50 the heart is shrinking
    // and by frame 70 it is home.
    Frames(20);
    EXPECT_LT(rect->size().x, size.x * 2.9f);
    Frames(20);
    ExpectNear(rect->size(), size);
    EXPECT_EQ(heart->transform().position(), home);
}

TEST_F(LivesTest, FlashOnlyOnALastTurnOrWithNoLifeLeft) {
    struct Case {
        int lives;
        bool lastTurn, flashes;
    };
    engine::Image* image;
    UIFlash* flash;
    {
        engine::Engine::BuildScope build(*eng);
        engine::GameObject* o = Make("Flash");
        image = o->AddComponent<engine::Image>();
        image->color = engine::Color::clear();
        flash = o->AddComponent<UIFlash>();
        flash->m_lives = &count;
    }
    Frames(1);
    for (Case c : {Case{2, false, false}, {3, false, false}, {2, true, true}, {0, false, true}}) {
        SCOPED_TRACE(::testing::Message() << c.lives << " lives, last turn " << c.lastTurn);
        // Written straight into the variable, so no TakeLife and no heart plays a part.
        count.value = c.lives;
        TimeController::m_isLastTurn = c.lastTurn;
        flash->Flash();
        Frames(1);
        EXPECT_EQ(image->color, c.flashes ? engine::Color::white() : engine::Color::clear());
        Frames(4);  // 0.083 s
        EXPECT_EQ(image->color, c.flashes ? engine::Color::white() : engine::Color::clear());
        // One flash object serves all the cases, so each must end clear for the next to mean
        // anything.
        Frames(3);  // past 0.1 s
        EXPECT_EQ(image->color, engine::Color::clear());
    }
}
