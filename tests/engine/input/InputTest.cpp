/*
 * Checks how raw finger, mouse and key events become the state a frame sees. Events are injected
 * before a frame, and that frame turns them into at most one phase per touch; what does not fit
 * waits for the next frame. The touch tests feed a table through Run, which plays one row per
 * frame and compares touch 0, while the mouse and key tests inject and check by hand.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "engine/input/Input.h"

using namespace engine;

namespace {
using Action = InputService::TouchAction;
using P = TouchPhase;
}  // namespace

class Touches : public TestWorld {
protected:
    void SetUp() override { in = &eng->GetService<InputService>(); }
    struct Feed {
        int finger;
        Action action;
        Vec2 at;
    };
    struct Seen {
        int count;
        P phase;
        Vec2 position, delta;
    };
    // Feeds each frame's events before it runs, then checks what the frame saw as touch 0.
    void Run(const std::vector<std::pair<std::vector<Feed>, Seen>>& frames) {
        int k = 0;
        for (auto& [feed, seen] : frames) {
            ++k;
            for (auto& f : feed) in->InjectTouch(f.finger, f.action, f.at);
            Frames(1);
            ASSERT_EQ(in->touchCount(), seen.count) << "frame " << k;
            // Without a touch there is nothing to compare, so the phase and positions in such rows
            // are only fillers.
            if (seen.count == 0) continue;
            const Touch& t = in->GetTouch(0);
            EXPECT_EQ(t.phase, seen.phase) << "frame " << k;
            EXPECT_EQ(t.position, seen.position) << "frame " << k;
            EXPECT_EQ(t.deltaPosition, seen.delta) << "frame " << k;
        }
    }
    InputService* in = nullptr;
};

// The delta is measured from the last frame, not the last event: two moves from (110, 200) to
// (125, 205) give (15, 5). A finger that goes out and back within one frame therefore counts as
// Stationary.
TEST_F(Touches, PhasesFollowTheFingerFrameByFrame) {
    Run({
        {{{0, Action::Down, {100, 200}}}, {1, P::Began, {100, 200}, {0, 0}}},
        {{}, {1, P::Stationary, {100, 200}, {0, 0}}},
        {{{0, Action::Move, {110, 200}}}, {1, P::Moved, {110, 200}, {10, 0}}},
        {{{0, Action::Move, {120, 200}}, {0, Action::Move, {125, 205}}},
         {1, P::Moved, {125, 205}, {15, 5}}},
        {{{0, Action::Move, {130, 205}}, {0, Action::Move, {125, 205}}},
         {1, P::Stationary, {125, 205}, {0, 0}}},  // back where it was: it did not move
        {{{0, Action::Up, {126, 205}}}, {1, P::Ended, {126, 205}, {1, 0}}},
        {{}, {0, P::Began, {}, {}}},
    });
}

// Four events arrive at once but take three frames to show. Began keeps the place of the press,
// the move and the lift merge into Ended with a delta of 4, and the second press waits its turn.
// In the last row the finger is already cancelled, so its move and lift are ignored.
TEST_F(Touches, ATapShorterThanAFrameIsSeenGoingDownThenUp) {
    Run({
        {{{0, Action::Down, {10, 10}},
          {0, Action::Move, {12, 10}},
          {0, Action::Up, {14, 10}},
          {0, Action::Down, {50, 50}}},
         {1, P::Began, {10, 10}, {0, 0}}},
        {{}, {1, P::Ended, {14, 10}, {4, 0}}},
        {{}, {1, P::Began, {50, 50}, {0, 0}}},  // the second tap, one frame later
        {{{0, Action::Cancel, {50, 50}}}, {1, P::Canceled, {50, 50}, {0, 0}}},
        {{{0, Action::Move, {1, 1}}, {0, Action::Up, {1, 1}}}, {0, P::Began, {}, {}}},
    });
}

// Finger 7 stays touch 0 while finger 3 is down beside it, and is still counted in the frame where
// it ends. Only after that does finger 3 move up to index 0.
TEST_F(Touches, TheFirstTouchDownIsTheFingerUntilItLifts) {
    Run({
        {{{7, Action::Down, {1, 1}}}, {1, P::Began, {1, 1}, {0, 0}}},
        {{{3, Action::Down, {2, 2}}, {7, Action::Down, {1, 5}}},  // a repeated down only moves
         {2, P::Moved, {1, 5}, {0, 4}}},
        {{{7, Action::Up, {1, 5}}}, {2, P::Ended, {1, 5}, {0, 0}}},
        {{}, {1, P::Stationary, {2, 2}, {0, 0}}},
    });
    EXPECT_EQ(in->GetTouch(0).fingerId, 3);
    in->GetTouch(1);
    EXPECT_TRUE(log.Contains("GetTouch(1) with 1 touches", LogLevel::Error));
}

TEST_F(Touches, TheMouseIsOneTouchWhileItsButtonIsHeld) {
    in->InjectMouse({5, 5}, false);  // hovering is no touch
    Frames(1);
    EXPECT_EQ(in->touchCount(), 0);
    in->InjectMouse({5, 5}, true);
    // Press and move come in the same frame; the press shows first as Began and the move one frame
    // later.
    in->InjectMouse({8, 5}, true);
    Frames(1);
    ASSERT_EQ(in->touchCount(), 1);
    EXPECT_EQ(in->GetTouch(0).fingerId, InputService::kMouseFinger);
    EXPECT_EQ(in->GetTouch(0).phase, P::Began);
    Frames(1);
    EXPECT_EQ(in->GetTouch(0).phase, P::Moved);
    EXPECT_EQ(in->GetTouch(0).position, (Vec2{8, 5}));
    in->InjectMouse({9, 5}, false);
    // The button is already up, so this is mere hovering and must not start or end anything.
    in->InjectMouse({9, 5}, false);
    Frames(1);
    EXPECT_EQ(in->GetTouch(0).phase, P::Ended);
    Frames(1);
    EXPECT_EQ(in->touchCount(), 0);
}

// Each update notes what it sees before it injects. The input injected in the second update is
// thus first seen in the third, as "1S". In the fourth the touch is still held, but Space no
// longer counts as going down.
TEST_F(Touches, WhatAFrameFeedsShowsInTheNextFrame) {
    struct Autoplayer : Component {
        std::vector<std::string> seen;
        void Update() override {
            seen.push_back(std::to_string(Input::touchCount()) +
                           (Input::GetKeyDown("Space") ? "S" : ""));
            if (engine::Engine::Current().frameCount() == 2) {
                Input::Current().InjectTouch(0, Action::Down, {1, 1});
                Input::Current().InjectKey("Space");
            }
        }
    };
    auto* a = Make("autoplayer")->AddComponent<Autoplayer>();
    Frames(4);
    EXPECT_EQ(a->seen, (std::vector<std::string>{"0", "0", "1S", "1"}));
}

// The cases share one input service, so the key held in the second is what the third releases,
// there spelled in lower case. A press and release within one frame still counts as down, though
// never as held.
TEST_F(Touches, KeysGoDownForOneFrameAndStayHeldUntilReleased) {
    struct Case {
        const char* name;
        std::function<void(InputService&)> feed;
        bool down, held;  // in the frame after the feed
        bool downNext, heldNext;
    };
    const Case cases[] = {
        {"a press and release", [](InputService& i) { i.InjectKey("Escape"); }, true, false, false,
         false},
        {"a press held", [](InputService& i) { i.InjectKeyDown("Space"); }, true, true, false,
         true},
        {"released again", [](InputService& i) { i.InjectKeyUp("space"); }, false, false, false,
         false},
        {"nothing", [](InputService&) {}, false, false, false, false},
    };
    // The key to look at in each case, matched to the cases by index.
    const char* names[] = {"Escape", "Space", "Space", "Escape"};
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        c.feed(*in);
        Frames(1);
        EXPECT_EQ(in->GetKeyDown(names[k]), c.down) << c.name;
        EXPECT_EQ(in->GetKey(names[k]), c.held) << c.name;
        EXPECT_FALSE(in->GetKeyDown("A")) << c.name;
        Frames(1);
        EXPECT_EQ(in->GetKeyDown(names[k]), c.downNext) << c.name;
        EXPECT_EQ(in->GetKey(names[k]), c.heldNext) << c.name;
    }
    in->InjectKey("escape");
    Frames(1);
    EXPECT_TRUE(Input::GetKeyDown("ESCAPE")) << "names are matched without case";
}
