// How a tween's clock runs: stepping, delays, speed, loops, and the control calls.
#include <gtest/gtest.h>

#include "TweenFixture.h"
#include "engine/routine/Routine.h"

using namespace engine;

// Pins completion to an exact frame. The expected count is (delay + duration) / speed / dt,
// rounded up, with at least one pass: 0.25 / 0.1 = 2.5 gives 3, and 2 / 1.5 * 60 gives 80.
TEST_F(Tweening, SteppingLandsExactlyOnTheEndOnTheRightFrame) {
    struct Case {
        const char* name;
        float duration, delay, speed, dt;
        int frames;  // frame of completion, counted from the first pass
    };
    const Case cases[] = {
        {"overshoot of the last frame", 0.25f, 0, 1, 0.1f, 3},
        {"zero duration ends at the first pass", 0, 0, 1, 1.0f / 60, 1},
        {"a duration over a minute", 90, 0, 1, 1.0f / 60, 5400},
        {"many tiny steps add up", 1, 0, 1, 1e-4f, 10000},
        {"delay then duration", 0.5f, 0.5f, 1, 1.0f / 60, 60},
        {"speed factor 1.5 finishes in two thirds", 2, 0, 1.5f, 1.0f / 60, 80},
        {"speed factor runs the delay too", 1, 1, 2, 1.0f / 60, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* o = Make(c.name);
        o->transform().SetLocalPosition(o->transform().localPosition().WithX(0.1f));
        int updates = 0, completions = 0, completedAt = -1;
        // The frame counter has already advanced when callbacks run. If 10 frames are behind us,
        // first is 11, and a completion in that frame yields 11 - 11 + 1 = 1.
        const int first = frame() + 1;
        MoveX(0.7f, c.duration, o)
            .SetDelay(c.delay)
            .SetSpeed(c.speed)
            .OnUpdate([&] { ++updates; })
            .OnComplete([&] {
                ++completions;
                completedAt = frame() - first + 1;
                // The end value itself, not start + (end - start) * 1.
                EXPECT_EQ(o->transform().localPosition().x, 0.7f);
            });
        // Stops one frame short to catch an early finish. The step after it must complete the
        // tween, and the three extra steps would expose a second completion or a drift off the end
        // value.
        for (int i = 0; i < c.frames - 1; ++i) eng->Step(c.dt);
        EXPECT_EQ(completions, 0) << "finished early";
        eng->Step(c.dt);
        Steps(3, c.dt);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(completedAt, c.frames);
        EXPECT_EQ(o->transform().localPosition().x, 0.7f);
        // The zero duration case has a single pass, so the pass that completes a tween has to
        // report an update too.
        EXPECT_GE(updates, 1);
    }
}

TEST_F(Tweening, TheStartValueIsTakenWhenTheTweenStartsAfterItsDelay) {
    MoveX(2, 0.5f).SetDelay(0.5f);
    Frames(10);
    EXPECT_EQ(X(), 0) << "the delay leaves the target alone";
    obj->transform().SetLocalPosition(
        obj->transform().localPosition().WithX(1));  // moved by someone else during the delay
    // With the 10 frames before the move this makes 30, which uses up the 0.5 s delay exactly. The
    // tween stands at its start, which must be the moved x of 1 and not the 0 from creation.
    Frames(20);
    EXPECT_NEAR(X(), 1, 1e-6f);
    Frames(15);  // half way, from where it was when it started
    // 15 frames are 0.25 s of the 0.5 s duration: 1 + (2 - 1) * 0.5 = 1.5.
    EXPECT_NEAR(X(), 1.5f, 1e-4f);
}

// The duration applies to one leg, here 6 frames, so three legs complete on frame 18. A yoyo ends
// on the end value after an odd number of legs and back on the start after an even number.
TEST_F(Tweening, LoopsCountLegsAndYoyoComesBack) {
    struct Case {
        int legs;
        LoopType type;
        float endValue;
    };
    const Case cases[] = {{1, LoopType::Restart, 1},
                          {3, LoopType::Restart, 1},
                          {3, LoopType::Yoyo, 1},
                          {6, LoopType::Yoyo, 0},
                          {2, LoopType::Yoyo, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.legs << (c.type == LoopType::Yoyo ? " yoyo" : ""));
        GameObject* o = Make("o");
        int steps = 0, completions = 0;
        // SetKeepAlive keeps the handle valid after completion, so that CompletedLegs can still be
        // read below.
        Tween t = MoveX(1, 0.1f, o)
                      .SetLoops(c.legs, c.type)
                      .SetKeepAlive()
                      .OnStepComplete([&] { ++steps; })
                      .OnComplete([&] { ++completions; });
        Frames(6 * c.legs - 1);
        EXPECT_EQ(completions, 0);
        Frames(1);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(steps, c.legs);
        EXPECT_EQ(t.CompletedLegs(), c.legs);
        EXPECT_EQ(o->transform().localPosition().x, c.endValue);
    }
}

TEST_F(Tweening, EndlessLoopsNeverComplete) {
    int steps = 0;
    bool completed = false;
    Tween t = MoveX(1, 0.1f)
                  .SetLoops(-1, LoopType::Yoyo)
                  .OnStepComplete([&] { ++steps; })
                  .OnComplete([&] { completed = true; });
    Frames(6 * 11 + 3);  // eleven legs and half of the twelfth, on its way back
    EXPECT_EQ(steps, 11);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(t.IsPlaying());
    // The twelfth leg runs from 1 back to 0, so three of its six frames leave x at 0.5.
    EXPECT_NEAR(X(), 0.5f, 1e-4f);
}

TEST_F(Tweening, StepCallbacksOfAPulseSeeThePeakOnOddLegs) {
    // Three pulses to 1.4 and back in six legs of 0.075 s: legs end between frames.
    std::vector<float> peaks;
    int legs = 0;
    tw.Scale(obj, 1.4f, 0.075f)
        .SetLoops(6, LoopType::Yoyo)
        .SetEase(Ease::InSine)
        .OnStepComplete([&] {
            // The first leg lasts 4.5 frames and ends in the middle of frame 5. The callback must
            // see the exact peak there, before the other half of the frame is spent on the way
            // down. The counter goes up first, so legs 1, 3 and 5 are recorded.
            if (++legs % 2 == 1) peaks.push_back(obj->transform().localScale().x);
        });
    Frames(27);
    EXPECT_EQ(legs, 6);
    EXPECT_EQ(peaks, (std::vector<float>{1.4f, 1.4f, 1.4f}));
    EXPECT_EQ(obj->transform().localScale().x, 1.0f);
}

TEST_F(Tweening, RestartGoesBackToTheStartWithOrWithoutTheDelay) {
    struct Case {
        bool includeDelay;
        int framesHeld;  // frames after the restart that still show the start
    };
    for (Case c : {Case{true, 30}, Case{false, 0}}) {
        SCOPED_TRACE(c.includeDelay ? "with delay" : "without delay");
        GameObject* o = Make("o");
        o->transform().SetLocalPosition(o->transform().localPosition().WithX(0.5f));
        Tween t = MoveX(1.5f, 1, o).SetDelay(0.5f);
        // 30 frames of delay and 30 of movement reach the middle: 0.5 + (1.5 - 0.5) * 0.5 = 1.
        Frames(60);
        ASSERT_NEAR(o->transform().localPosition().x, 1, 1e-4f);
        t.Restart(c.includeDelay);
        // No frame has been stepped since Restart, so the call itself must write the start value
        // back.
        EXPECT_EQ(o->transform().localPosition().x, 0.5f) << "at once";
        Frames(c.framesHeld);
        EXPECT_NEAR(o->transform().localPosition().x, 0.5f, 1e-6f);
        // Six frames are a tenth of the duration, which gives 0.6 in both cases once the held
        // frames are over.
        Frames(6);
        EXPECT_NEAR(o->transform().localPosition().x, 0.6f, 1e-4f);
    }
}

TEST_F(Tweening, RestartFromItsOwnCompletionLoopsForever) {
    // A mover that starts over from its first x whenever a pass ends.
    obj->transform().SetLocalPosition(obj->transform().localPosition().WithX(-1));
    // Declared before the assignment because the callback captures it by reference and uses the
    // handle later, when a pass ends.
    Tween t;
    int passes = 0;
    t = MoveX(1, 0.5f).OnComplete([&] {
        ++passes;
        // This tween isn't kept alive, so a restart from inside its completion callback must also
        // prevent the removal that normally follows completion.
        t.Restart();
    });
    Frames(30);
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(X(), -1) << "jumps back at once";
    Frames(15);
    EXPECT_NEAR(X(), 0, 1e-4f);
    Frames(45);
    // 30 + 15 + 45 = 90 frames hold three passes of 30, so restarting costs no extra frame.
    EXPECT_EQ(passes, 3);
    EXPECT_TRUE(t.IsPlaying());
}

TEST_F(Tweening, RewindHoldsTheStartPausedUntilPlayed) {
    Tween t = MoveX(1, 1);
    Frames(30);
    t.Rewind();
    EXPECT_EQ(X(), 0);
    EXPECT_FALSE(t.IsPlaying());
    Frames(10);
    EXPECT_EQ(X(), 0);
    t.Play();
    // Play counts from the rewound start: 15 of 60 frames give 0.25, where resuming from the old
    // place would give 0.75.
    Frames(15);
    EXPECT_NEAR(X(), 0.25f, 1e-4f);
}

TEST_F(Tweening, ATweenMadePausedTouchesNothingUntilRestarted) {
    // Built once, replayed per use: rewinding before it ever ran leaves the target alone.
    obj->transform().SetLocalEulerAngles(obj->transform().localEulerAngles().WithZ(10));
    Tween spin = tw.Rotate(obj, -60, 0.15f).SetKeepAlive();
    // Pausing before the first frame means no start value has been taken yet, and the rewind below
    // must neither take one nor write one.
    spin.Pause();
    Frames(20);
    spin.Rewind();
    EXPECT_EQ(obj->transform().localEulerAngles().z, 10);
    obj->transform().SetLocalEulerAngles(obj->transform().localEulerAngles().WithZ(0));
    // The first real start happens here, so the angle taken is 0 and not the 10 present at
    // creation. The later Rewind returns to that 0.
    spin.Restart();
    // Nine frames are the full 0.15 s, so the tween has completed before it is rewound and used
    // again; that needs SetKeepAlive.
    Frames(9);
    EXPECT_EQ(obj->transform().localEulerAngles().z, -60);
    spin.Rewind();
    EXPECT_EQ(obj->transform().localEulerAngles().z, 0);
    spin.Restart();
    Frames(9);
    EXPECT_EQ(obj->transform().localEulerAngles().z, -60);
}

TEST_F(Tweening, PauseHoldsAndPlayResumesFromTheSamePlace) {
    Tween t = MoveX(1, 1);
    Frames(15);
    t.Pause();
    float held = X();
    Frames(30);
    EXPECT_EQ(X(), held);
    t.Play();
    Frames(15);
    EXPECT_NEAR(X(), 0.5f, 1e-4f);
}

TEST_F(Tweening, SpeedChangesWhileRunning) {
    Tween t = MoveX(1, 1);
    Frames(30);
    t.SetSpeed(2);
    EXPECT_EQ(t.speed(), 2);
    bool done = false;
    t.OnComplete([&] { done = true; });
    // Half of the second is left after 30 frames. At speed 2 it takes 0.25 s, or 15 frames, so 14
    // must not be enough.
    Frames(14);
    EXPECT_FALSE(done);
    Frames(1);
    EXPECT_TRUE(done);
}

TEST_F(Tweening, KeepAliveTweenIsReusedFromItsFirstStartValue) {
    Paint* paint = obj->AddComponent<Paint>();
    paint->color.a = 0.2f;
    int completions = 0;
    Tween fadeIn = tw.FadeTo(paint, paint->GetColor(), paint->SetColor(), 1, 0.25f)
                       .SetKeepAlive()
                       .OnComplete([&] { ++completions; });
    Frames(20);
    EXPECT_EQ(paint->color.a, 1);
    EXPECT_TRUE(fadeIn.IsActive());
    EXPECT_TRUE(fadeIn.IsComplete());
    fadeIn.Play();
    EXPECT_FALSE(fadeIn.IsPlaying()) << "a completed tween needs a restart";

    paint->color.a = 0;  // faded out by something else
    fadeIn.Restart();
    // Restart writes the remembered 0.2 over the current 0. The start value is taken once and
    // isn't read again for a replay.
    EXPECT_EQ(paint->color.a, 0.2f) << "back to the alpha it first started from";
    Frames(20);
    EXPECT_EQ(paint->color.a, 1);
    EXPECT_EQ(completions, 2);

    Tween once = tw.FadeTo(paint, paint->GetColor(), paint->SetColor(), 0, 0.1f);
    Frames(10);
    EXPECT_FALSE(once.IsActive()) << "dies on completion by default";
    // The handle no longer refers to a live tween. The call must be harmless and leave alpha at 0.
    once.Restart();
    Frames(10);
    EXPECT_EQ(paint->color.a, 0);
}

TEST_F(Tweening, CompleteJumpsToTheEndWithOrWithoutCallbacks) {
    struct Case {
        int legs;
        LoopType type;
        bool callbacks;
        float end;
    };
    // Completing an endless yoyo has no last leg to go to, so it ends the leg it is in: 10 frames
    // in, that is the first one, towards 1. Four yoyo legs finish back at 0.
    const Case cases[] = {{1, LoopType::Restart, true, 1},
                          {1, LoopType::Restart, false, 1},
                          {4, LoopType::Yoyo, true, 0},
                          {-1, LoopType::Yoyo, true, 1}};
    for (const Case& c : cases) {
        GameObject* o = Make("o");
        std::vector<std::string> seen;
        Tween t = MoveX(1, 1, o)
                      .SetLoops(c.legs, c.type)
                      .OnStart([&] { seen.push_back("start"); })
                      .OnComplete([&] { seen.push_back("complete"); });
        Frames(10);
        t.Complete(c.callbacks);
        EXPECT_EQ(o->transform().localPosition().x, c.end);
        // The start was already reported during the 10 frames; passing false silences the
        // completion alone, while the end value is still written and the tween still dies.
        EXPECT_EQ(seen, c.callbacks ? (std::vector<std::string>{"start", "complete"})
                                    : (std::vector<std::string>{"start"}));
        EXPECT_FALSE(t.IsActive());
    }
}

TEST_F(Tweening, CompletingATweenThatHasNotStartedStartsItFirst) {
    obj->transform().SetLocalPosition(obj->transform().localPosition().WithX(3));
    std::vector<std::string> seen;
    Tween t = MoveX(5, 1)
                  .SetDelay(2)
                  .OnStart([&] { seen.push_back("start at " + std::to_string(int(X()))); })
                  .OnComplete([&] { seen.push_back("complete at " + std::to_string(int(X()))); });
    // No frame has run and the 2 s delay is untouched. The call has to take the start value,
    // report the start while x is still 3, then write 5 and report completion.
    t.Complete();
    EXPECT_EQ(seen, (std::vector<std::string>{"start at 3", "complete at 5"}));
}

TEST_F(Tweening, KillStopsAtOnceAndCanCompleteFirst) {
    int completions = 0;
    Tween a = MoveX(1, 1).OnComplete([&] { ++completions; });
    Frames(30);
    a.Kill();
    float held = X();
    Frames(40);
    EXPECT_EQ(X(), held);
    EXPECT_EQ(completions, 0);

    GameObject* o = Make("o");
    Tween b = MoveX(1, 1, o).SetKeepAlive().OnComplete([&] { ++completions; });
    // Killing with completion works before the first frame too: x jumps to 1 and the callback runs
    // once.
    b.Kill(true);
    EXPECT_EQ(o->transform().localPosition().x, 1);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(b.IsActive()) << "killed even though kept alive";
}

TEST_F(Tweening, KillAllAndKillByOwner) {
    GameObject* other = Make("other");
    std::vector<std::string> done;
    auto make = [&](GameObject* o, std::string name) {
        // The name is captured by value because the parameter is gone when the callback runs; done
        // outlives the tweens that use it here.
        return MoveX(1, 1, o).OnComplete([&done, name] { done.push_back(name); });
    };
    Tween a = make(obj, "a"), b = make(other, "b"), c = make(obj, "c");
    Tween paused = make(other, "paused");
    paused.Pause();

    // The result counts the killed tweens, a and c. Those owned by the other object stay,
    // including the paused one.
    EXPECT_EQ(tw.Kill(obj), 2);
    EXPECT_FALSE(a.IsActive());
    EXPECT_FALSE(c.IsActive());
    EXPECT_TRUE(b.IsActive());

    Tween d = make(obj, "d");
    tw.KillAll(true);  // completions run in creation order
    // The paused tween completes as well, and d comes last because it was made after the others.
    EXPECT_EQ(done, (std::vector<std::string>{"b", "paused", "d"}));
    EXPECT_EQ(tw.count(), 0u);

    Tween e = make(obj, "e");
    Tween f = make(other, "f").SetKeepAlive();
    f.Pause();
    tw.Reset();
    EXPECT_FALSE(e.IsActive());
    EXPECT_FALSE(f.IsActive());
    EXPECT_EQ(done.size(), 3u) << "reset runs no callback";
}

TEST_F(Tweening, ADeactivatedTargetKeepsTweening) {
    MoveX(1, 1);
    obj->SetActive(false);
    Frames(30);
    EXPECT_NEAR(X(), 0.5f, 1e-4f);
}

TEST_F(Tweening, TweensRunAfterUpdatesAndRoutinesAndBeforeLateUpdates) {
    struct Watcher : Component {
        std::vector<std::string>* trace;
        GameObject* target;
        void Update() override { Note("update"); }
        void LateUpdate() override { Note("late"); }
        void Note(const std::string& when) {
            // std::to_string prints six decimals, so the expected strings below are built with the
            // same function or written as 0.000000.
            trace->push_back(when + " " + std::to_string(target->transform().localPosition().x));
        }
    };
    auto* w = Make("watcher")->AddComponent<Watcher>();
    w->trace = &trace;
    w->target = obj;
    MoveX(1, 1);  // 1/60 per frame
    // A tween started by a routine in this frame advances in this frame's pass.
    GameObject* late = Make("late");
    // The coroutine reaches its captures through this lambda object after it resumes, so the
    // lambda is a named local that outlives the routine and not a temporary.
    auto body = [&]() -> Routine {
        co_await NextFrame{};
        MoveX(1, 1, late);
    };
    w->StartRoutine(body());
    // The routine resumes in this frame and creates its tween before the tween pass, which then
    // moves it by 1/60. A pass placed before the routines would leave it at 0.
    Frames(1);
    EXPECT_NEAR(late->transform().localPosition().x, 1.0f / 60, 1e-6f);
    Frames(1);
    ASSERT_EQ(trace.size(), 4u);
    EXPECT_EQ(trace[0], "update 0.000000");
    // The late update already sees this frame's movement, while the update before it saw 0: the
    // tween pass lies between the two.
    EXPECT_EQ(trace[1], "late " + std::to_string(1.0f / 60));
    EXPECT_EQ(trace[2], "update " + std::to_string(1.0f / 60));
}

TEST_F(Tweening, EachTargetKindWritesItsOwnChannels) {
    GameObject* parent = Make("parent");
    parent->transform().SetLocalPosition({10, 0, 0});
    GameObject* child = Make("child", parent);
    Paint* paint = child->AddComponent<Paint>();
    paint->color = {1, 1, 1, 1};
    struct Case {
        const char* name;
        std::function<Tween()> make;
        std::function<std::vector<float>()> read;
        std::vector<float> half, end;
    };
    Transform& t = child->transform();
    // The cases share one child and run in this order, each from the values the earlier ones left
    // behind, so moving or changing one alters the expected numbers of those after it.
    const Case cases[] = {
        {"world position",
         [&] {
             return tw.Move(child, {12, 2, 0}, 1);
         },
         [&] {
             // The parent stands at x = 10, so world x goes from 10 to 12 while local x goes from
             // 0 to 2.
             return std::vector<float>{t.position().x, t.position().y, t.localPosition().x};
         },
         {11, 1, 1},
         {12, 2, 2}},
        {"world x",
         [&] { return tw.MoveX(child, 14, 1); },
         [&] {
             return std::vector<float>{t.position().x, t.position().y};
         },
         {13, 2},
         {14, 2}},
        {"world y",
         [&] { return tw.MoveY(child, 0, 1); },
         [&] {
             return std::vector<float>{t.position().x, t.position().y};
         },
         {14, 1},
         {14, 0}},
        {"local position",
         [&] {
             return tw.LocalMove(child, {0, 0, 4}, 1);
         },
         [&] {
             // Local x starts at 4, the world x of 14 left above less the parent's 10, and is 2
             // half way.
             return std::vector<float>{t.localPosition().x, t.localPosition().z};
         },
         {2, 2},
         {0, 4}},
        {"local y",
         [&] { return tw.LocalMoveY(child, 2, 1); },
         [&] {
             return std::vector<float>{t.localPosition().y, t.localPosition().z};
         },
         {1, 4},
         {2, 4}},
        {"scale",
         [&] { return tw.Scale(child, 3.0f, 1); },
         [&] {
             return std::vector<float>{t.localScale().x, t.localScale().z};
         },
         {2, 2},
         {3, 3}},
        {"rotation",
         [&] { return tw.Rotate(child, -60, 1); },
         [&] { return std::vector<float>{t.eulerAngles().z}; },
         {-30},
         {-60}},
        {"float",
         [&] {
             return tw.FloatTo(
                 paint, [&] { return paint->value; }, [&](float v) { paint->value = v; }, 8, 1);
         },
         [&] { return std::vector<float>{paint->value}; },
         {4},
         {8}},
        {"size",
         [&] {
             return tw.Vec2To(
                 paint, [&] { return paint->size; }, [&](Vec2 v) { paint->size = v; }, {0, 150}, 1);
         },
         [&] {
             return std::vector<float>{paint->size.x, paint->size.y};
         },
         {50, 100},
         {0, 150}},
        {"colour",
         [&] {
             return tw.ColorTo(paint, paint->GetColor(), paint->SetColor(), {0, 1, 0, 0}, 1);
         },
         [&] {
             return std::vector<float>{paint->color.r, paint->color.g, paint->color.a};
         },
         {0.5f, 1, 0.5f},
         {0, 1, 0}},
        {"alpha",
         [&] { return tw.FadeTo(paint, paint->GetColor(), paint->SetColor(), 1, 1); },
         [&] {
             // Red stays at the 0 left by the colour case, which shows that only alpha is driven.
             return std::vector<float>{paint->color.r, paint->color.a};
         },
         {0, 0.5f},
         {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The returned handle is dropped at once and the tween runs on without it. Linear easing
        // replaces the default so that the half values are plain midpoints.
        c.make().SetEase(Ease::Linear);
        Frames(30);
        std::vector<float> half = c.read();
        // A hard stop, because the loop below indexes c.half by the size of the values read.
        ASSERT_EQ(half.size(), c.half.size());
        for (std::size_t i = 0; i < half.size(); ++i) EXPECT_NEAR(half[i], c.half[i], 1e-4f);
        Frames(30);
        EXPECT_EQ(c.read(), c.end);
    }
}

TEST_F(Tweening, AlphaLeavesTheOtherChannelsToWhoeverSetsThem) {
    Paint* paint = obj->AddComponent<Paint>();
    tw.FadeTo(paint, paint->GetColor(), paint->SetColor(), 0, 1);
    Frames(10);
    // The setter takes a whole colour, so the tween has to read the current one again for its
    // writes. A colour remembered from the start would put red back to 1.
    paint->color.r = 0.25f;
    Frames(60);
    EXPECT_EQ(paint->color.r, 0.25f);
    EXPECT_EQ(paint->color.a, 0);
}
