#include <gtest/gtest.h>

#include "DuelFixture.h"
#include "duel/ArrowAction.h"
#include "duel/TimeController.h"

using namespace Velmora::Tsubaro;
using engine::Vec2;

namespace {

// A right arrow of three goals along y = 0, dealt by the input controller.
class Arrows : public DuelFixture {
protected:
    void SetUp() override {
        arrow = MakeAction<ArrowAction>("Right", 3);
        arrow->m_type = ArrowAction::ArrowType::Right;
        goals = AddGoals(arrow, {{-1, 0}, {0, 0}, {1, 0}}, {0.6f, 0.6f});
        inputs = MakeInputs({&arrow->gameObject(), Make("CrazyTap")});
        Frames(1);
        inputs->OnPrepareForQTE();
        Frames(1);
    }
    bool judged() const { return Raised("success") + Raised("fail") > 0; }

    ArrowAction* arrow = nullptr;
    std::vector<Goal*> goals;
    InputsController* inputs = nullptr;
};

}  // namespace

TEST_F(Arrows, ACleanSwipeSucceedsOnTheFirstMovingFrameAfterTheLastGoal) {
    PressAt({-1.8f, 0});
    Frames(1);
    bool lastReachedBeforeJudging = false;
    SlideTo({2.5f, 0}, 6, [&] {
        lastReachedBeforeJudging = lastReachedBeforeJudging || (goals[2]->Reached && !judged());
        return judged();
    });
    EXPECT_FALSE(lastReachedBeforeJudging) << "judged in the very frame the last goal counted";
    EXPECT_EQ(Raised("success"), 1);
    EXPECT_EQ(Raised("fail"), 0);
    EXPECT_EQ(input().touchCount(), 1) << "the finger is still down";
    EXPECT_FALSE(arrow->gameObject().activeSelf());
}

TEST_F(Arrows, ASwipeThatStopsShortFailsWhenTheFingerIsGone) {
    PressAt({-1.8f, 0});
    Frames(1);
    SlideTo({0.2f, 0}, 6);
    Frames(2);
    ASSERT_TRUE(goals[1]->Reached);
    Lift();
    EXPECT_FALSE(judged()) << "the lifting frame still holds a still touch";
    Frames(1);
    EXPECT_EQ(Raised("fail"), 1);
    EXPECT_EQ(Raised("success"), 0);
    EXPECT_TRUE(arrow->dying()) << "one result per dealing, until the failure shake resets it";
    EXPECT_TRUE(arrow->gameObject().activeSelf()) << "it waits for its failure shake";
    Frames(10);
    EXPECT_EQ(Raised("fail"), 1);
}

TEST_F(Arrows, AGoalReachedOutOfOrderFailsAtOnce) {
    PressAt({0, 0});
    Frames(1);
    EXPECT_EQ(Raised("fail"), 1);
}

TEST_F(Arrows, AStillTapJudgesNothingAndOnlyTheTimeoutFails) {
    PressAt({-1.8f, 0});
    Frames(5);
    Lift();
    Frames(5);
    EXPECT_FALSE(judged());
    eng->StepSeconds(3);
    EXPECT_EQ(Raised("fail"), 1);
    EXPECT_EQ(Raised("success"), 0);
}

TEST_F(Arrows, AFingerHeldFromThePreviousActionIsNoTouch) {
    PressAt({-1.8f, 0});
    arrow->DeclareResultAs(Action::SUCCEDED);
    ClearRaised();
    inputs->OnPrepareForQTE();
    ASSERT_TRUE(arrow->gameObject().activeSelf());
    Frames(1);
    SlideTo({2.5f, 0}, 6);
    Frames(2);
    EXPECT_FALSE(InputsController::AllowPressing);
    EXPECT_FALSE(goals[0]->Reached);
    EXPECT_FALSE(judged());
    Lift();
    Frames(3);
    EXPECT_FALSE(judged()) << "a swipe that never counted judges nothing on release";
}

TEST_F(Arrows, WithInputDisabledNothingCountsOrIsJudged) {
    PressAt({-1.8f, 0});
    Frames(1);
    SlideTo({-1.4f, 0}, 6);
    inputs->DisableInput();
    const float t = arrow->currentTime();
    Frames(2);
    EXPECT_EQ(arrow->currentTime(), t);
    EXPECT_FALSE(arrow->finished()) << "it moved before the input went off";
    EXPECT_FALSE(judged());
}

// The time runs out in the very frame the finger enters the last goal and moves on: the timeout
// fails the arrow, the swipe's own success comes too late, and the goals that show again under
// the finger must not fail it a second time.
TEST_F(Arrows, TheTimeoutInTheFrameOfTheLastGoalIsTheOnlyResult) {
    PressAt({-1.8f, 0});
    Frames(1);
    SlideTo({0.55f, 0}, 6);  // just short of the last goal
    ASSERT_TRUE(goals[1]->Reached);
    ASSERT_FALSE(judged());
    MoveTo(Screen({1.0f, 0}));          // the finger point enters the last goal at the next step
    TimeController::m_timeScale = 100;  // and the time is up in that frame
    MoveTo(Screen({1.1f, 0}));
    ASSERT_TRUE(goals[2]->Reached || Raised("fail") == 1);
    Frames(30);
    EXPECT_EQ(Raised("fail"), 1);
    EXPECT_EQ(Raised("success"), 0);
    EXPECT_TRUE(arrow->dying()) << "it waits for its failure shake";
}
