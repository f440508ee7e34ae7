// Tweens against the lives of their owners and handles: destroyed targets, freed memory,
// stale handles, and the tween list changed while it is being walked.
#include <gtest/gtest.h>

#include "TweenFixture.h"

using namespace engine;

// Each case ends the owner at a different point of a short run. The move lasts 0.05 s, about three
// frames of 1/60 s, so without the destruction the ten frames after arrange would carry a tween
// that does not loop past its end and raise completions.
TEST_F(Tweening, ATweenDiesWithItsDestroyedOwnerWithoutCallbacks) {
    struct Case {
        const char* name;
        // Destroys the owner of t at some point of its run.
        std::function<void(GameObject* owner, Tween& t)> arrange;
    };
    // The callbacks copy the pointer o, because the parameter of arrange is gone by the time they
    // run. The leg-end case loops with -1, so that reaching the end of a leg is not yet a
    // completion.
    const Case cases[] = {
        {"destroyed between frames", [](GameObject* o, Tween&) { Destroy(o); }},
        {"destroyed by its own update",
         [](GameObject* o, Tween& t) { t.OnUpdate([o] { Destroy(o); }); }},
        {"destroyed by its own leg end",
         [](GameObject* o, Tween& t) { t.SetLoops(-1).OnStepComplete([o] { Destroy(o); }); }},
        {"parent destroyed", [](GameObject* o, Tween&) { Destroy(o->parent()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* parent = Make("parent");
        GameObject* o = Make("o", parent);
        int completions = 0;
        Tween t = MoveX(1, 0.05f, o).OnComplete([&] { ++completions; });
        Frames(1);
        c.arrange(o, t);
        Frames(10);  // freed at the end of a frame; later passes must not touch it
        EXPECT_FALSE(t.IsActive());
        EXPECT_EQ(completions, 0);
        t.Restart();  // a handle to the dead tween is a no-op
        t.Complete();
        Frames(1);
    }
    // Going inactive is not enough: the dead tweens of all the cases must have left the list too.
    EXPECT_EQ(tw.count(), 0u);
}

// The fade is owned by the component and the move by its object, so destroying paint may end only
// the fade. Both last 1 s and only 20 frames pass, so neither could have finished by itself.
TEST_F(Tweening, AComponentOwnerBoundsItsTweensAlone) {
    Paint* paint = obj->AddComponent<Paint>();
    Tween fade = tw.FadeTo(paint, paint->GetColor(), paint->SetColor(), 0, 1);
    Tween move = MoveX(1, 1);
    Frames(10);
    Destroy(paint);
    Frames(10);
    EXPECT_FALSE(fade.IsActive());
    EXPECT_TRUE(move.IsActive());
}

TEST_F(Tweening, AnOwnerFreedInsideACallbackIsNeverTouchedAgain) {
    // Loading a scene at once frees every object in the middle of the tween pass.
    eng->RegisterScene("Empty", [](Engine&) {});
    GameObject* a = Make("a");
    GameObject* b = Make("b");
    Paint* paint = b->AddComponent<Paint>();
    int laterUpdates = 0, bUpdates = 0;
    // The tween on a was made first and is walked first. Its first update frees a and b, and the
    // fade on b, still ahead in the same pass, must be skipped before its update or its setter
    // reaches freed memory.
    MoveX(1, 1, a).OnUpdate([&] { eng->LoadSceneImmediate("Empty"); }).OnComplete([&] {
        ++laterUpdates;
    });
    tw.FadeTo(paint, paint->GetColor(), paint->SetColor(), 0, 1).OnUpdate([&] { ++bUpdates; });
    Frames(3);
    EXPECT_EQ(bUpdates, 0);
    EXPECT_EQ(laterUpdates, 0);
    EXPECT_EQ(tw.count(), 0u);
}

// Were a handle matched by slot alone, the calls on old would land on fresh: Complete would put
// other at x = 1, and a speed of 100 would end the 1 s move within a frame. Left alone, 30 frames
// of 1/60 s bring it to 0.5.
TEST_F(Tweening, AStaleHandleNeverReachesTheTweenThatReusedItsSlot) {
    Tween old = MoveX(5, 1);
    old.Kill();
    GameObject* other = Make("other");
    Tween fresh = MoveX(1, 1, other);  // takes the freed slot
    old.Complete();
    old.Kill();
    old.SetSpeed(100).SetLoops(3);
    EXPECT_FALSE(old.IsActive());
    EXPECT_FALSE(old == fresh);
    Frames(30);
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_EQ(fresh.speed(), 1);
    EXPECT_NEAR(other->transform().localPosition().x, 0.5f, 1e-4f);
}

TEST_F(Tweening, HandlesOutliveTheEngine) {
    Tween t = MoveX(1, 1).SetKeepAlive();
    Sequence s = tw.NewSequence(obj);
    s.Append(MoveX(2, 1));
    // From here the handles must find out for themselves that nothing is behind them. Queries
    // still have to answer: CompletedLegs gives 0.
    eng.reset();
    t.Restart();
    t.Kill(true);
    s.Complete();
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(t.CompletedLegs(), 0);
}

TEST_F(Tweening, OwnerMissingGivesAnEmptyHandle) {
    // The cast gives the null pointer a type, so the call resolves as it would for a real object.
    Tween t = tw.LocalMoveX(static_cast<GameObject*>(nullptr), 1, 1);
    EXPECT_FALSE(t.IsActive());
    t.Restart();
    EXPECT_TRUE(log.Contains("A tween needs an owner; none was given, so no tween was made",
                             LogLevel::Warning));
    EXPECT_FALSE(Tween().IsActive());
}

TEST_F(Tweening, AHandleUsedAfterItsOwnerWasFreedDoesNothing) {
    eng->RegisterScene("Empty", [](Engine&) {});
    Paint* paint = obj->AddComponent<Paint>();
    int calls = 0;
    Tween fade = tw.FadeTo(paint, paint->GetColor(), paint->SetColor(), 0, 1)
                     .SetKeepAlive()
                     .OnStart([&] { ++calls; })
                     .OnComplete([&] { ++calls; });
    Tween move = MoveX(1, 1).SetKeepAlive();
    Frames(10);
    // No frame runs between this load and the calls below, so the handles must check the owner
    // themselves. A Complete that got through would raise calls to 2.
    eng->LoadSceneImmediate("Empty");  // frees the owners before any pass notices
    fade.Restart();
    move.Rewind();
    fade.Complete();
    move.Kill(true);
    EXPECT_EQ(calls, 1) << "only the start of the first frame";
    EXPECT_FALSE(fade.IsActive());
    EXPECT_FALSE(move.IsActive());
}

// A kill takes effect at once, a creation only in the next pass. Killing C from B makes the first
// frame read AB, while D, made by B, is missing from the first frame and gives ABCD in the second.
TEST_F(Tweening, CallbacksMayChangeTheTweenListWhileItIsWalked) {
    // Three tweens A, B, C advanced in that order; B's update does something to the list.
    Tween t[4];
    struct Case {
        const char* name;
        std::function<void()> inB;
        std::string firstFrame, secondFrame;  // whose updates ran
        std::string alive;
    };
    const Case cases[] = {
        {"kills itself", [&] { t[1].Kill(); }, "ABC", "AC", "AC"},
        {"kills an earlier one", [&] { t[0].Kill(); }, "ABC", "BC", "BC"},
        {"kills a later one", [&] { t[2].Kill(); }, "AB", "AB", "AB"},
        {"kills all", [&] { tw.KillAll(); }, "AB", "", ""},
        {"restarts itself", [&] { t[1].Restart(); }, "ABC", "ABC", "ABC"},
        {"creates a tween that starts next frame",
         [&] {
             // B runs this in every frame; the check keeps it from making another D in the second
             // one.
             if (!t[3].IsActive())
                 t[3] = MoveX(1, 1, Make("D")).OnUpdate([this] { trace.push_back("D"); });
         },
         "ABC", "ABCD", "ABCD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tw.Reset();
        for (int i = 0; i < 3; ++i) {
            std::string n(1, static_cast<char>('A' + i));
            t[i] = MoveX(1, 1, Make(n)).OnUpdate([this, n] { trace.push_back(n); });
        }
        // Replaces the callback set in the loop above; were both kept, B would be traced twice in
        // a frame.
        t[1].OnUpdate([this, &c] {
            trace.push_back("B");
            c.inB();
        });
        // Empties the trace as it reads it, so each result covers just the frames since the last
        // reading.
        auto ran = [&] {
            std::string s;
            for (auto& n : trace) s += n;
            trace.clear();
            return s;
        };
        Frames(1);
        EXPECT_EQ(ran(), c.firstFrame);
        Frames(1);
        EXPECT_EQ(ran(), c.secondFrame);
        std::string alive;
        for (int i = 0; i < 4; ++i)
            if (t[i].IsActive()) alive += static_cast<char>('A' + i);
        EXPECT_EQ(alive, c.alive);
    }
}
