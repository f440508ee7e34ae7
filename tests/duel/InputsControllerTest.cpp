/*
 * Checks how the input controller chooses the action of a turn and decides whether a finger on the
 * screen counts. A call to OnPrepareForQTE deals one object: an ordinary one by a random draw, the
 * crazy tap on a last turn, or an ordinary one after a short rest when the ninja failed a last
 * turn. The tests steer that choice through the static flags of TimeController and StrikeFlag,
 * which must be set before the call. The actions are plain objects that never hide themselves, so
 * a test hides them before dealing again and then reads which one is active.
 */
#include <gtest/gtest.h>

#include <set>

#include "DuelFixture.h"
#include "duel/StrikeFlag.h"
#include "duel/TimeController.h"

using namespace Velmora::Tsubaro;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

namespace {

// Build takes the first names of this list, so there must be at least as many as the largest count
// passed to it.
const char* const kNames[] = {"Tap",   "TapDouble", "Up",       "Down",    "Left",
                              "Right", "UpLeft",    "DownLeft", "UpRight", "DownRight"};

// Holds the dealt objects in the same order as the controller, with the crazy tap last, where the
// controller expects it.
class Dealer : public DuelFixture {
protected:
    // Ten ordinary actions and the crazy tap, as plain inactive objects.
    InputsController* Build(int ordinary = 10) {
        actions.clear();
        for (int i = 0; i < ordinary; ++i) actions.push_back(Inactive(kNames[i]));
        actions.push_back(Inactive("CrazyTap"));
        ic = MakeInputs(actions);
        // Start runs in this frame and turns input off. A dealing before it would have its input
        // switched off again.
        Frames(1);
        return ic;
    }
    GameObject* Inactive(const std::string& name) {
        GameObject* o = Make(name);
        o->SetActive(false);
        return o;
    }
    std::vector<std::string> Active() const {
        std::vector<std::string> out;
        for (GameObject* a : actions)
            if (a->activeSelf()) out.push_back(a->name);
        return out;
    }
    // Takes the place of the actions ending. Without it the object of the last dealing would still
    // be active and Active would return two names.
    void HideAll() {
        for (GameObject* a : actions) a->SetActive(false);
    }
    Vec3 fingerAt() const { return finger->transform().position(); }

    std::vector<GameObject*> actions;
    InputsController* ic = nullptr;
};

// Subscribes to the last-turn notification while it lives.
struct LastTurnSubscriber : engine::Component {
    int* heard = nullptr;
    int id = 0;
    void Awake() override {
        // The component is passed as owner, which lets the event skip it once it is destroyed. The
        // handler reads heard only when it runs, so a test may set the pointer after AddComponent.
        id = InputsController::EnterLastTurn.Subscribe(this, [this] { ++*heard; });
    }
};

}  // namespace

TEST_F(Dealer, StartDisablesInputAndPublishesTheFingerPoint) {
    // Starting from true shows that it is Start that writes false, and not just the default value.
    inputEnabled.value = true;
    Build();
    EXPECT_FALSE(inputEnabled.value);
    EXPECT_EQ(InputsController::FingerPoint, finger);
    input().InjectTouch(0, engine::InputService::TouchAction::Down, {100, 100});
    Frames(2);
    EXPECT_FALSE(InputsController::AllowPressing);
    EXPECT_FALSE(finger->activeSelf()) << "no finger point while input is disabled";
}

TEST_F(Dealer, TheFirstTouchOfALevelCountsAtOnceOnTheDuelPlane) {
    Build();
    ic->OnPrepareForQTE();
    EXPECT_TRUE(inputEnabled.value);
    Frames(3);
    EXPECT_FALSE(finger->activeSelf());
    // No finger was down when the action was dealt, so there is nothing to wait for and the press
    // counts in its own frame.
    PressAt({1, 2});
    EXPECT_TRUE(InputsController::AllowPressing);
    ASSERT_TRUE(finger->activeSelf());
    EXPECT_NEAR(fingerAt().x, 1, 1e-4);
    EXPECT_NEAR(fingerAt().y, 2, 1e-4);
    EXPECT_EQ(fingerAt().z, 0) << "the camera's depth is taken off";
    // The camera may move; the finger still lands under the touch, on the duel plane.
    camera->gameObject().transform().SetLocalPosition({3, -1, -10});
    MoveTo(Screen({2.5f, -2}));
    EXPECT_NEAR(fingerAt().x, 2.5f, 1e-4);
    EXPECT_NEAR(fingerAt().y, -2, 1e-4);
    EXPECT_EQ(fingerAt().z, 0);
}

TEST_F(Dealer, AFingerHeldIntoTheNextActionIsIgnoredUntilLifted) {
    Build();
    ic->OnPrepareForQTE();
    PressAt({0, 0});
    ASSERT_TRUE(InputsController::AllowPressing);
    HideAll();
    ic->OnPrepareForQTE();  // the next action, finger still down
    Frames(1);
    EXPECT_FALSE(InputsController::AllowPressing);
    EXPECT_FALSE(finger->activeSelf());
    // Hiding the finger point raises the release here, while the real finger is still down. The
    // later lift must not raise it again, so the count is still 1 at the end.
    EXPECT_EQ(Raised("released"), 1);
    MoveTo(Screen({1, 1}));
    EXPECT_FALSE(InputsController::AllowPressing);
    EXPECT_FALSE(finger->activeSelf());
    Lift();
    EXPECT_FALSE(InputsController::AllowPressing);
    Frames(1);  // the frame after the lift still remembers the touch
    EXPECT_FALSE(InputsController::AllowPressing);
    Frames(1);
    EXPECT_TRUE(InputsController::AllowPressing);
    PressAt({-1, 0});
    EXPECT_TRUE(InputsController::AllowPressing) << "a new touch counts in the frame it begins";
    EXPECT_TRUE(finger->activeSelf());
    EXPECT_EQ(Raised("released"), 1);
}

TEST_F(Dealer, OrdinaryDrawsNeverDealTheCrazyTap) {
    Build();
    // The flag is set although no last turn came before. The first draw must then clear it and
    // deal at once, without the rest.
    StrikeFlag::m_ninjaFailedOnLastTurn = true;
    std::set<std::string> dealt;
    // With ten equally likely names, the chance that a given one is missing after 300 draws would
    // be 0.9^300, about 2e-14, so all ten can be expected.
    for (int i = 0; i < 300; ++i) {
        HideAll();
        ic->OnPrepareForQTE();
        auto active = Active();
        ASSERT_EQ(active.size(), 1u);
        EXPECT_EQ(currentAction.value, active[0]);
        dealt.insert(active[0]);
    }
    EXPECT_EQ(dealt.size(), 10u);
    EXPECT_EQ(dealt.count("CrazyTap"), 0u);
    EXPECT_EQ(ic->currentTurn(), 300);
    EXPECT_FALSE(StrikeFlag::m_ninjaFailedOnLastTurn);
    // The name in the middle changes from draw to draw, so the lines are matched by their
    // beginning and end. One line is expected for each dealing.
    const auto dealtLines =
        std::count_if(log.entries().begin(), log.entries().end(), [](const engine::LogEntry& e) {
            return e.text.starts_with("Activo la acción <color=green>") &&
                   e.text.ends_with("</color>");
        });
    EXPECT_EQ(dealtLines, 300);
    EXPECT_TRUE(log.Contains("Activo la acción <color=green>" + currentAction.value + "</color>",
                             engine::LogLevel::Log));
}

TEST_F(Dealer, ALastTurnDealsTheCrazyTapAndTellsTheLiveSubscribers) {
    Build();
    int heard = 0, goneHeard = 0;
    auto* live = Make("live")->AddComponent<LastTurnSubscriber>();
    live->heard = &heard;
    auto* gone = Make("gone")->AddComponent<LastTurnSubscriber>();
    gone->heard = &goneHeard;
    engine::Destroy(&gone->gameObject());
    // The destroyed object has to be gone before the dealing raises the event.
    Frames(1);
    TimeController::m_isLastTurn = true;
    ic->OnPrepareForQTE();
    EXPECT_EQ(Active(), std::vector<std::string>{"CrazyTap"});
    EXPECT_TRUE(ic->previousWasLastTurn());
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(goneHeard, 0) << "a destroyed subscriber is skipped";
    EXPECT_EQ(currentAction.value, "") << "the crazy tap is not published";
    // A last turn is not added to the turn count, which covers ordinary actions only.
    EXPECT_EQ(ic->currentTurn(), 0);
    EXPECT_TRUE(
        log.Contains("Activo la acción <color=green>CrazyTap</color>", engine::LogLevel::Log));

    // Once unsubscribed, the live component must not hear the second last turn, so the count stays
    // at 1.
    InputsController::EnterLastTurn.Unsubscribe(live->id);
    HideAll();
    ic->OnPrepareForQTE();
    EXPECT_EQ(heard, 1);
    // A new subscriber joins so that Reset has one to drop. The last dealing shows that it is not
    // called any more.
    Make("again")->AddComponent<LastTurnSubscriber>()->heard = &heard;
    InputsController::Reset();
    EXPECT_EQ(InputsController::EnterLastTurn.count(), 0u);
    InputsController::Reset();  // with no subscribers: nothing
    HideAll();
    ic->OnPrepareForQTE();
    EXPECT_EQ(heard, 1);
}

TEST_F(Dealer, StruckOnALastTurnThatWasNotDealtAsOneDrawsNormally) {
    Build();
    // Both flags are set, but no crazy tap was dealt before. The strike wins over the last turn:
    // an ordinary action comes at once, and the turn is not remembered as a last one.
    TimeController::m_isLastTurn = true;
    StrikeFlag::m_ninjaFailedOnLastTurn = true;
    ic->OnPrepareForQTE();
    auto active = Active();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_NE(active[0], "CrazyTap");
    EXPECT_FALSE(ic->previousWasLastTurn());
    EXPECT_EQ(ic->currentTurn(), 1);
    EXPECT_FALSE(StrikeFlag::m_ninjaFailedOnLastTurn);
}

// The action after the rest is a new action: scored under its own name, and a finger still
// down from the crazy tap must lift before it counts.
TEST_F(Dealer, AFailedCrazyTapTurnRestsHalfASecondBeforeAnOrdinaryAction) {
    Build();
    // An ordinary turn comes first, so the count is 1 and a name is already published. After the
    // rest the count must be 2, and the published name must be that of the new action.
    ic->OnPrepareForQTE();
    HideAll();
    TimeController::m_isLastTurn = true;
    ic->OnPrepareForQTE();
    ASSERT_EQ(Active(), std::vector<std::string>{"CrazyTap"});
    // The samurai strikes, the turn controller ends the last turn.
    StrikeFlag::m_ninjaFailedOnLastTurn = true;
    TimeController::m_isLastTurn = false;
    HideAll();
    log.Clear();
    ic->OnPrepareForQTE();
    EXPECT_FALSE(ic->previousWasLastTurn());
    // Nothing is active during the rest, so the loop measures its length. It gives up after 2 s,
    // and the size check below then fails.
    const double dealtAt = eng->time();
    while (Active().empty() && eng->time() - dealtAt < 2) Frames(1);
    auto active = Active();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_NE(active[0], "CrazyTap");
    EXPECT_NEAR(eng->time() - dealtAt, 0.5, 1.5 / 60);
    EXPECT_EQ(currentAction.value, active[0]) << "the score reads the action after the rest";
    EXPECT_EQ(ic->currentTurn(), 2);
    EXPECT_FALSE(StrikeFlag::m_ninjaFailedOnLastTurn);
    EXPECT_EQ(log.Count("Activo la acción <color=green>" + active[0] + "</color>"), 0)
        << "the rest deals silently";
}

TEST_F(Dealer, AFingerHeldFromTheFailedCrazyTapMustLiftBeforeTheActionAfterTheRest) {
    Build();
    ic->OnPrepareForQTE();
    HideAll();
    TimeController::m_isLastTurn = true;
    ic->OnPrepareForQTE();
    PressAt({0, 0});  // tapping the crazy tap
    ASSERT_TRUE(InputsController::AllowPressing);
    StrikeFlag::m_ninjaFailedOnLastTurn = true;
    TimeController::m_isLastTurn = false;
    HideAll();
    ic->OnPrepareForQTE();
    // The rest takes 0.5 s, so the new action has been active for about 0.1 s with the finger
    // still down, long enough for a wrongly accepted touch to show.
    eng->StepSeconds(0.6);
    ASSERT_EQ(Active().size(), 1u);
    EXPECT_FALSE(InputsController::AllowPressing) << "the crazy tap's finger is not this action's";
    EXPECT_FALSE(finger->activeSelf());
    Lift();
    // The lift frame and the one after it still hold the old touch; pressing is allowed from the
    // next frame on.
    Frames(2);
    EXPECT_TRUE(InputsController::AllowPressing);
}

// A schedule whose first turn is a last turn: the action after the rest is the first ordinary
// one of the level, and it still has a name to be scored by.
TEST_F(Dealer, TheRestAfterAFailedFirstTurnStillPublishesItsAction) {
    Build();
    TimeController::m_isLastTurn = true;
    ic->OnPrepareForQTE();
    StrikeFlag::m_ninjaFailedOnLastTurn = true;
    TimeController::m_isLastTurn = false;
    HideAll();
    ic->OnPrepareForQTE();
    // This is again just past the 0.5 s rest. The crazy tap did not count as a turn, so the action
    // dealt here is number 1.
    eng->StepSeconds(0.6);
    auto active = Active();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(currentAction.value, active[0]);
    EXPECT_EQ(ic->currentTurn(), 1);
}

TEST_F(Dealer, DisablingInputUnderAFingerHidesTheFingerPointOnce) {
    Build();
    ic->OnPrepareForQTE();
    PressAt({0, 1});
    ASSERT_TRUE(finger->activeSelf());
    ic->DisableInput();
    // Several frames pass with input off and the finger still down, so a release raised on every
    // such frame would be counted more than once.
    Frames(3);
    EXPECT_FALSE(finger->activeSelf());
    EXPECT_FALSE(InputsController::AllowPressing);
    EXPECT_EQ(Raised("released"), 1);
}
