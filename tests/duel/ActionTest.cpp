/*
 * Tests the life of a duel action: time runs against a limit shortened or stretched by the global
 * time scale, and the result is raised as an event, counted here by Raised. A success resets and
 * hides the action at once, while a failure leaves it dying and visible until its shake is over.
 * The time bar and the pulsing graphic are also checked on their own. Tests that need another
 * speed set the static time scale themselves.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DuelFixture.h"
#include "duel/Action.h"
#include "duel/ActionGraphicController.h"
#include "duel/ActionTimeBar.h"
#include "duel/TimeController.h"
#include "engine/audio/AudioSystem.h"
#include "framework/audio/AudioManagerBuilder.h"
#include "framework/audio/EventPaths.h"

using namespace Velmora::Tsubaro;
using engine::Color;

namespace {

// Adds nothing, so the tests see the behaviour of Action itself.
struct PlainAction : Action {};

class Actions : public DuelFixture {
protected:
    PlainAction* Deal(float actionTime, bool withBar = true) {
        a = MakeAction<PlainAction>("Plain", actionTime);
        // Attached before the action is shown, because showing the action shows its bar.
        if (withBar) a->m_timeBar = bar = MakeTimeBar(2);
        a->gameObject().SetActive(true);
        return a;
    }
    PlainAction* a = nullptr;
    ActionTimeBar* bar = nullptr;
};

}  // namespace

TEST_F(Actions, TheTimeoutFailsAtTheLimitDividedByTheTimeScale) {
    // The limit is the 2 s of the action divided by the scale: 2 / 1.6 = 1.25 and 2 / 0.5 = 4.
    struct Case {
        float scale, limit;
    };
    for (Case c : {Case{1, 2}, Case{1.6f, 1.25f}, Case{0.5f, 4}}) {
        TimeController::m_timeScale = c.scale;
        Deal(2, false);
        float before = 0;
        int frames = 0;
        // The cap ends the loop if no failure comes. before keeps the time of the previous frame,
        // so the limit is pinned between two neighbouring frames.
        while (Raised("fail") == 0 && frames < 600) {
            before = a->currentTime();
            Frames(1);
            ++frames;
        }
        EXPECT_EQ(Raised("fail"), 1) << c.scale;
        EXPECT_LT(before, c.limit) << c.scale;
        EXPECT_GE(a->currentTime(), c.limit) << c.scale << ": the first frame at the limit";
        EXPECT_TRUE(a->gameObject().activeSelf()) << "a failed action stays until its shake";
        ASSERT_TRUE(a->dying());
        // A failed action stays active, so it is hidden by hand and the counts are cleared before
        // the next scale is tried.
        a->gameObject().SetActive(false);
        ClearRaised();
    }
}

TEST_F(Actions, ATimeScaleChangeMidActionChangesTheTimeLeftAtOnce) {
    Deal(2);
    eng->StepSeconds(1.0);
    ASSERT_EQ(Raised("fail"), 0);
    TimeController::m_timeScale = 2;  // limit now 1 s, already spent
    Frames(1);
    EXPECT_EQ(Raised("fail"), 1);
}

TEST_F(Actions, AFailureIsRaisedOnceHoweverManyDeclarationsFollow) {
    Deal(0.5f);
    Frames(1);
    a->DeclareResultAs(Action::FAILED);
    a->DeclareResultAs(Action::FAILED);
    // A success after a failure must not count either: the first result stands.
    a->DeclareResultAs(Action::SUCCEDED);
    eng->StepSeconds(2);  // the timeout fires on every frame past the limit
    EXPECT_EQ(Raised("fail"), 1);
    EXPECT_EQ(Raised("success"), 0);
    EXPECT_FALSE(bar->gameObject().activeSelf());
    EXPECT_TRUE(a->gameObject().activeSelf());
}

TEST_F(Actions, ASuccessResetsAndHidesTheActionAndItsBarInOneCall) {
    Deal(2);
    Frames(10);
    ASSERT_TRUE(bar->gameObject().activeSelf());
    ASSERT_GT(a->currentTime(), 0);
    // Everything below is checked without running another frame.
    a->DeclareResultAs(Action::SUCCEDED);
    EXPECT_EQ(Raised("success"), 1);
    EXPECT_EQ(a->currentTime(), 0);
    EXPECT_FALSE(a->gameObject().activeSelf());
    EXPECT_FALSE(bar->gameObject().activeSelf());
    a->gameObject().SetActive(true);
    EXPECT_TRUE(bar->gameObject().activeSelf()) << "showing the action shows its bar";
}

TEST_F(Actions, TheBarShrinksAndShiftsFromGreenToRed) {
    bar = MakeTimeBar(2);
    bar->gameObject().SetActive(true);
    Frames(1);
    auto* renderer = bar->gameObject().GetComponent<engine::SpriteRenderer>();
    struct Case {
        float current, width;
        // With a share r of the time left, the width is 2r, red 2(1 - r) and green 2r. At 3 of 4
        // s, r is 0.25, which gives 0.5, 1.5 and 0.5. At 5 of 4 s, r is -0.25: the width stops at
        // 0, while the colour and the bar's value run on past their ends.
        Color color;
    };
    for (Case c : {Case{0, 2, {0, 2, 0, 1}}, Case{3, 0.5f, {1.5f, 0.5f, 0, 1}},
                   Case{2, 1, {1, 1, 0, 1}}, Case{5, 0, {2.5f, -0.5f, 0, 1}}}) {
        bar->SetTimes(4, c.current);
        EXPECT_FLOAT_EQ(bar->transform().localScale().x, c.width) << c.current;
        EXPECT_EQ(bar->transform().localScale().y, 0.2f);
        EXPECT_EQ(renderer->color, c.color) << c.current;
        EXPECT_FLOAT_EQ(barState.value, (4 - c.current) / 4);
    }
}

TEST_F(Actions, ShakeAndResetLeavesWhereItStartedThenHides) {
    TimeController::m_timeScale = 2;  // the shake lasts 0.15 s
    Deal(0.2f);
    // Away from the origin, so that a return to zero would not pass for a return to the start.
    a->gameObject().transform().SetLocalPosition({1, 2, 0});
    // The limit is 0.2 / 2 = 0.1 s, so the action has failed by now.
    eng->StepSeconds(0.3);
    ASSERT_TRUE(a->dying());
    a->ShakeAndReset();
    // Three frames are about 0.05 s, still within the shake.
    Frames(3);
    EXPECT_TRUE(a->gameObject().activeSelf());
    EXPECT_NE(a->gameObject().transform().localPosition(), (engine::Vec3{1, 2, 0}));
    eng->StepSeconds(0.15);
    EXPECT_FALSE(a->gameObject().activeSelf());
    EXPECT_FALSE(a->dying());
    EXPECT_EQ(a->currentTime(), 0);
    EXPECT_EQ(a->gameObject().transform().localPosition(), (engine::Vec3{1, 2, 0}));
}

TEST_F(Actions, TheGraphicPulsesThreeTimesWithABeepAtEachPeak) {
    namespace paths = Velmora_Utils::AudioManagement::EventPaths;
    Velmora_Utils::AudioManagement::BuildGameAudioManager(*eng);
    auto& rec = *eng->GetService<engine::AudioSystem>().recording();
    const std::string beep = std::string("start ") + paths::Beep;
    for (float scale : {1.0f, 2.0f}) {
        TimeController::m_timeScale = scale;
        rec.ClearCalls();
        engine::GameObject* g = nullptr;
        {
            engine::Engine::BuildScope scope(*eng);
            g = Make("Graphic");
            auto* sprite = Make("Sprite", g);
            auto* c = g->AddComponent<ActionGraphicController>();
            c->m_sprite = sprite;
            c->m_beepEvent = paths::Beep;
        }
        engine::GameObject* sprite = g->children()[0];
        // Beeps come in the frames that end legs 1, 3 and 5 of 0.075 s / scale each.
        const double legFrames = 0.075 * 60 / scale;
        const std::vector<int> expected = {int(std::ceil(legFrames)), int(std::ceil(3 * legFrames)),
                                           int(std::ceil(5 * legFrames))};
        std::vector<int> beeps;
        float peak = 0;
        for (int frame = 1; frame <= 40; ++frame) {
            // A rise in the count during one frame marks that frame as one with a beep.
            const int before = rec.Count(beep);
            Frames(1);
            peak = std::max(peak, sprite->transform().localScale().x);
            if (rec.Count(beep) > before) beeps.push_back(frame);
        }
        EXPECT_EQ(beeps, expected) << scale;
        EXPECT_GT(peak, 1.05f);
        EXPECT_LE(peak, 1.1f);
        EXPECT_EQ(sprite->transform().localScale(), engine::Vec3::one()) << scale;
        // Time for a fourth pulse, which must not come.
        eng->StepSeconds(0.5);
        EXPECT_EQ(rec.Count(beep), 3) << scale;
    }
}
