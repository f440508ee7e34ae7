/*
 * Plays sequences of goals with real touches and checks when a goal counts, when it fails the
 * action and when the action's clock runs. Deal builds an action with its goals, puts it under an
 * input controller as the sole ordinary action and has it dealt, so the draw is certain. A test
 * may then change flags on the goals or the action before the first touch. Results are read from
 * the counted "success" and "fail" events, which add up until ClearRaised, so tests that loop over
 * cases clear them first.
 */
#include <gtest/gtest.h>

#include "DuelFixture.h"
#include "duel/GoalsAction.h"

using namespace Velmora::Tsubaro;
using engine::Vec2;

namespace {

class Goals : public DuelFixture {
protected:
    // Each call makes a new action and controller and overwrites both pointers, so a test that
    // deals repeatedly hides the old action first. The default 5 s keeps the timeout out of the
    // way of the taps.
    template <class G = Goal>
    std::vector<G*> Deal(const std::vector<Vec2>& at, Vec2 size = {0.8f, 0.8f},
                         float actionTime = 5) {
        action = MakeAction<GoalsAction>("Tap", actionTime);
        auto goals = AddGoals<G>(action, at, size);
        inputs = MakeInputs({&action->gameObject(), Make("CrazyTap")});
        Frames(1);
        inputs->OnPrepareForQTE();
        Frames(1);
        return goals;
    }
    // Press and lift, each held for a frame, and the frame in which the finger point leaves.
    void Tap(Vec2 world) {
        PressAt(world);
        Frames(1);
        Lift();
        Frames(2);
    }
    GoalsAction* action = nullptr;
    InputsController* inputs = nullptr;
};

}  // namespace

TEST_F(Goals, GoalsMustBeReachedInTheirOrder) {
    struct Case {
        const char* name;
        std::vector<int> taps;
        int success, fail;
    };
    const Case cases[] = {
        {"in order", {0, 1}, 1, 0},
        {"second goal first", {1, 0}, 0, 1},
    };
    for (const Case& c : cases) {
        ClearRaised();
        const std::vector<Vec2> at = {{-1, 0}, {1, 0}};
        Deal(at);
        // In the second case the first tap already fails the action. The tap on goal 0 that
        // follows must add neither a success nor another failure.
        for (int i : c.taps) Tap(at[static_cast<std::size_t>(i)]);
        EXPECT_EQ(Raised("success"), c.success) << c.name;
        EXPECT_EQ(Raised("fail"), c.fail) << c.name;
        action->gameObject().SetActive(false);
    }
}

TEST_F(Goals, OnlyTheGoalDueNextIsShown) {
    auto goals = Deal({{-1, 0}, {1, 0}});
    action->m_onlyActivateCurrentGoal = true;
    log.Clear();
    // The flag was set after the dealing, so the goals are all still shown until Reset applies it.
    // Clearing the log first leaves only the lines of this Reset.
    action->Reset();
    EXPECT_EQ(log.Count("Goals a False"), 2);
    EXPECT_TRUE(goals[0]->gameObject().activeSelf());
    EXPECT_FALSE(goals[1]->gameObject().activeSelf());
    Tap({-1, 0});
    EXPECT_FALSE(goals[0]->gameObject().activeSelf()) << "a reached goal hides itself";
    EXPECT_TRUE(goals[1]->gameObject().activeSelf());
    Tap({1, 0});
    EXPECT_EQ(Raised("success"), 1);
    EXPECT_TRUE(goals[0]->gameObject().activeSelf()) << "the success resets to the first goal";
    EXPECT_FALSE(goals[1]->gameObject().activeSelf());
    action->m_onlyActivateCurrentGoal = false;
    log.Clear();
    action->Reset();
    EXPECT_EQ(log.Count("Goals a True"), 2);
    EXPECT_TRUE(goals[1]->gameObject().activeSelf());
}

TEST_F(Goals, ALeaveCountingGoalLimitsTheDragInside) {
    struct Case {
        float drag;
        int success, fail;
    };
    // The goal reaches 1.5 units to each side, so neither drag leaves it: from -0.4 they end at
    // 0.1 and 0.3. Only the length differs, and the limit lies between 0.5 and 0.7 units.
    for (Case c : {Case{0.5f, 1, 0}, Case{0.7f, 0, 1}}) {
        ClearRaised();
        auto goals = Deal({{0, 0}}, {3, 3});
        // With m_onEnter off, the press alone does not count the goal; it counts when the finger
        // point goes at the lift.
        goals[0]->m_onEnter = false;
        PressAt({-0.4f, 0});
        Frames(1);
        SlideTo({-0.4f + c.drag, 0}, 2);
        Frames(1);
        EXPECT_EQ(Raised("fail"), c.fail) << c.drag << ": a long drag fails before the lift";
        Lift();
        Frames(2);
        EXPECT_EQ(Raised("success"), c.success) << c.drag;
        EXPECT_EQ(Raised("fail"), c.fail) << c.drag;
        action->gameObject().SetActive(false);
        Frames(1);
    }
}

TEST_F(Goals, ASingleTapWaitsWithTheTimeStandingStill) {
    auto goals = Deal<SingleTapGoal>({{0, 0}});
    goals[0]->m_onEnter = false;
    Tap({0, 0});
    ASSERT_TRUE(goals[0]->m_waitingBeforeDeclareReached);
    ASSERT_TRUE(action->m_stopTimeCount);
    const float frozen = action->currentTime();
    const double waitFrom = eng->time();
    // The limit of 1 s ends the loop if no success comes, so the test fails instead of hanging.
    // The clock is compared before each frame, because the frame that succeeds also resets the
    // action.
    while (Raised("success") == 0 && eng->time() - waitFrom < 1) {
        EXPECT_EQ(action->currentTime(), frozen);
        Frames(1);
    }
    EXPECT_EQ(Raised("success"), 1);
    // The wait is 0.15 s, and the tolerance is one and a half frames.
    EXPECT_NEAR(eng->time() - waitFrom, 0.15, 1.5 / 60);
    EXPECT_FALSE(action->m_stopTimeCount) << "the success reset clears it";
}

TEST_F(Goals, ASecondPressDuringTheWaitFails) {
    auto goals = Deal<SingleTapGoal>({{0, 0}});
    goals[0]->m_onEnter = false;
    Tap({0, 0});
    // This press comes a frame or two into the 0.15 s wait, while the goal is still undecided.
    PressAt({0, 0});
    Frames(1);
    EXPECT_EQ(Raised("fail"), 1);
    EXPECT_TRUE(goals[0]->m_failed);
    // Twice the length of the wait passes, to show that the failure also dropped the pending
    // success.
    eng->StepSeconds(0.3);
    EXPECT_EQ(Raised("success"), 0);
    EXPECT_FALSE(goals[0]->Reached);
}

TEST_F(Goals, ADoubleTapGoalNeedsTwoTapsBeforeItsWait) {
    auto goals = Deal<SingleTapGoal>({{0, 0}});
    goals[0]->m_onEnter = false;
    goals[0]->m_touchesToBeReached = 2;
    Tap({0, 0});
    EXPECT_FALSE(goals[0]->m_waitingBeforeDeclareReached);
    const float t = action->currentTime();
    Frames(2);
    EXPECT_GT(action->currentTime(), t) << "time runs between the taps";
    Tap({0, 0});
    EXPECT_TRUE(goals[0]->m_waitingBeforeDeclareReached);
    // The second tap started the same 0.15 s wait, which 0.2 s covers.
    eng->StepSeconds(0.2);
    EXPECT_EQ(Raised("success"), 1);
}

TEST_F(Goals, UnreachedGoalsFailByTheTimeout) {
    Deal({{-1, 0}, {1, 0}}, {0.8f, 0.8f}, 1);
    // One of the two goals is reached, so this checks that a half-finished sequence fails just as
    // an untouched one would.
    Tap({-1, 0});
    eng->StepSeconds(1.1);
    EXPECT_EQ(Raised("fail"), 1);
    EXPECT_EQ(Raised("success"), 0);
}

TEST_F(Goals, WithInputDisabledTimeDoesNotRun) {
    Deal({{0, 0}});
    inputs->DisableInput();
    const float t = action->currentTime();
    eng->StepSeconds(1);
    EXPECT_EQ(action->currentTime(), t);
}
