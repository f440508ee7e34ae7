/*
 * Drives sequences of tweens frame by frame and checks where their targets end up, which callbacks
 * ran and in which frame. Most steps are linear moves of one shared cursor, appended to a sequence
 * that belongs to a different object or component. Frames advances by 1/60 s, so a step of 0.1 s
 * takes six frames, while eng->Step makes one frame of a chosen length. Several tests turn on this
 * split: the sequence ends with its owner, but a step's target can outlive both.
 */
#include <gtest/gtest.h>

#include "TweenFixture.h"

using namespace engine;

namespace {

// A demonstration-like owner: its sequence moves another object (the cursor) and, when the
// sequence completes, touches its own fields. It may complete the sequence as it is destroyed.
struct Demo : Component {
    Sequence seq;
    bool completeOnDestroy = false;
    int completions = 0;
    void OnDestroy() override {
        // Passing true completes the sequence instead of dropping it, so OnComplete runs here,
        // while this component still exists.
        if (completeOnDestroy) seq.Kill(true);
    }
};

}  // namespace

class Sequences : public Tweening {
protected:
    GameObject* cursor = Make("cursor");
    Vec3 Pos() const { return cursor->transform().localPosition(); }
    Tween Step(Vec3 to, float seconds) {
        // Linear replaces the default OutQuad so that expected positions are plain fractions of
        // the elapsed time.
        return tw.LocalMove(cursor, to, seconds).SetEase(Ease::Linear);
    }
};

TEST_F(Sequences, StepsStartOneAfterAnotherFromWhereThePreviousLeftOff) {
    std::vector<std::string> seen;
    auto note = [&](std::string what) {
        // The label is captured by value because the callback runs long after note has returned;
        // only seen outlives it and can be held by reference.
        return [&seen, what, this] { seen.push_back(what + "@" + std::to_string(frame())); };
    };
    Sequence s = tw.NewSequence(obj);
    s.Append(Step({1, 0, 0}, 0.1f).OnStart(note("a")))
        .Append(Step({1, 2, 0}, 0.1f).OnStart(note("b")))
        .AppendInterval(0.5f)
        .OnComplete(note("done"));
    Frames(6);
    EXPECT_EQ(Pos().x, 1);
    EXPECT_NEAR(Pos().y, 0, 1e-6f);
    Frames(3);
    // The second step started in frame 6 and has run three of its six frames, so y is half of 2.
    EXPECT_NEAR(Pos().y, 1, 1e-4f);
    EXPECT_EQ(Pos().x, 1) << "the second step starts from the first one's end";
    // The steps and the interval take 6 + 6 + 30 = 42 frames. Nine have passed, so these 32 stop
    // at frame 41, one short of completion.
    Frames(3 + 29);
    EXPECT_EQ(seen, (std::vector<std::string>{"a@1", "b@6"}));
    Frames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"a@1", "b@6", "done@42"}));
    EXPECT_EQ(Pos(), (Vec3{1, 2, 0}));
    EXPECT_FALSE(s.IsActive()) << "dies on completion by default";
}

TEST_F(Sequences, EachStepUpdatesOnlyWhileItRuns) {
    // The frame in which a step ends also starts, and advances, the next one.
    int first = 0, second = 0;
    Sequence s = tw.NewSequence(obj);
    s.Append(Step({1, 0, 0}, 0.1f).OnUpdate([&] {
         ++first;
     })).Append(Step({2, 0, 0}, 0.2f).OnUpdate([&] { ++second; }));
    Frames(30);
    EXPECT_EQ(first, 6);
    // Twelve frames for 0.2 s, plus frame 6, in which the first step ends and this one is already
    // updated with no time left over.
    EXPECT_EQ(second, 13);
}

TEST_F(Sequences, TimeLeftOverAtAStepsEndCarriesIntoTheNext) {
    bool done = false;
    Sequence s = tw.NewSequence(obj);
    s.Append(Step({1, 0, 0}, 0.1f)).Append(Step({2, 0, 0}, 0.1f)).OnComplete([&] { done = true; });
    // One long frame: 0.1 s finishes the first step and the remaining 0.05 s carries the second
    // halfway from 1 to 2.
    eng->Step(0.15f);
    EXPECT_NEAR(Pos().x, 1.5f, 1e-5f);
    eng->Step(0.05f);
    EXPECT_TRUE(done);
    EXPECT_EQ(Pos().x, 2);
}

TEST_F(Sequences, BlinkingStepsOfAFloatTweenUsedAsAWait) {
    // Odd steps show red, even ones hide; the sequence ends after the last step.
    Paint* text = obj->AddComponent<Paint>();
    float timer = 0;
    std::vector<std::string> colours;
    bool hidden = false;
    Sequence s = tw.NewSequence(text);
    // The first step brings timer to 0.1, so the later ones tween from 0.1 to 0.1 and change
    // nothing. They serve as waits of 0.1 s, and the visible work is done in OnStart.
    for (int i = 0; i < 3; ++i)
        s.Append(tw.FloatTo(
                       text, [&] { return timer; }, [&](float v) { timer = v; }, 0.1f, 0.1f)
                     .OnStart([&, i] {
                         text->color = i % 2 == 0 ? Color::red() : Color::clear();
                         colours.push_back((i % 2 == 0 ? "red@" : "clear@") +
                                           std::to_string(frame()));
                     }));
    s.OnComplete([&] { hidden = true; });
    // Three steps of six frames end at frame 18, so the text must not be hidden yet at 17.
    Frames(17);
    EXPECT_FALSE(hidden);
    Frames(1);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(colours, (std::vector<std::string>{"red@1", "clear@6", "red@12"}));
    EXPECT_EQ(text->color, Color::red());
}

TEST_F(Sequences, RestartRewindsEveryStepThatRanAndPlaysAgain) {
    GameObject* other = Make("other");
    // A start away from the origin and from the step's end makes the rewind visible.
    cursor->transform().SetLocalPosition({5, 5, 0});
    int starts = 0, completions = 0;
    // SetKeepAlive is needed here: by default a sequence dies when it completes, and Restart would
    // have nothing left to replay.
    Sequence s = tw.NewSequence(obj);
    s.Append(Step({1, 0, 0}, 0.1f).OnStart([&] { ++starts; }))
        .Append(tw.LocalMove(other, {2, 0, 0}, 0.1f))
        .SetKeepAlive()
        .OnComplete([&] { ++completions; });
    Frames(12);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(s.IsComplete());
    s.Restart();
    EXPECT_EQ(Pos(), (Vec3{5, 5, 0})) << "back where the first step found the cursor";
    EXPECT_EQ(other->transform().localPosition(), (Vec3{}));
    Frames(6);
    EXPECT_EQ(Pos(), (Vec3{1, 0, 0}));
    Frames(6);
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(starts, 2);

    // Restarted during its first step: the second step has not moved anything yet.
    s.Restart();
    Frames(3);
    other->transform().SetLocalPosition({7, 0, 0});
    // Only steps that have started in this run are rewound. The cursor returns to its start, while
    // other keeps the 7 set by hand; rewinding it too would put it back at 0.
    s.Restart();
    EXPECT_EQ(Pos(), (Vec3{5, 5, 0}));
    EXPECT_EQ(other->transform().localPosition(), (Vec3{7, 0, 0}));
}

TEST_F(Sequences, CompleteRunsTheRemainingStepsInOrder) {
    std::vector<std::string> seen;
    Sequence s = tw.NewSequence(obj);
    s.Append(Step({1, 0, 0}, 0.1f).OnStart([&] { seen.push_back("a"); }))
        .Append(Step({1, 2, 0}, 0.1f).OnStart([&] {
            // After two frames the cursor is at 1/3, which int would cut to 0. Reading 1 proves
            // that the first step was put on its end before the second one started.
            seen.push_back("b from " + std::to_string(int(Pos().x)));
        }))
        .OnComplete([&] { seen.push_back("done"); });
    Frames(2);
    s.Complete();
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b from 1", "done"}));
    EXPECT_EQ(Pos(), (Vec3{1, 2, 0}));
    EXPECT_FALSE(s.IsActive());
}

TEST_F(Sequences, AnOwnerDestroyedWithACompletionPending) {
    struct Case {
        const char* name;
        bool completeOnDestroy;
        int completions;  // the completion touches the owner: only while it exists
        Vec3 cursorEnd;   // the steps whose target remains land on their ends either way
    };
    const Case cases[] = {
        {"completed by the owner as it goes", true, 1, {1, 2, 0}},
        {"discarded when the owner goes", false, 0, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cursor is shared by both cases and still stands where the previous one left it.
        cursor->transform().SetLocalPosition({});
        Demo* demo = Make("demo")->AddComponent<Demo>();
        demo->completeOnDestroy = c.completeOnDestroy;
        int seen = 0;
        demo->seq = tw.NewSequence(demo);
        demo->seq.Append(Step({1, 0, 0}, 0.1f))
            .Append(Step({1, 2, 0}, 0.1f))
            .AppendInterval(1)
            .OnComplete([demo, &seen] {
                ++demo->completions;  // the owner's own memory
                seen = demo->completions;
            });
        // A copy of the handle, because demo->seq goes away with the component and could not be
        // asked afterwards.
        Sequence handle = demo->seq;
        Frames(3);
        Destroy(&demo->gameObject());
        Frames(3);
        EXPECT_EQ(seen, c.completions);
        EXPECT_EQ(Pos(), c.cursorEnd);
        EXPECT_FALSE(handle.IsActive());
        // The whole sequence lasts 1.2 s, or 72 frames, so a completion that was still scheduled
        // would have run by the end of this wait.
        Frames(100);
        EXPECT_EQ(seen, c.completions);
    }
    EXPECT_EQ(tw.count(), 0u);
}

TEST_F(Sequences, AnOwnerFreedInsideAStepCallbackStopsEverythingOfIt) {
    eng->RegisterScene("Empty", [](Engine&) {});
    Demo* demo = Make("demo")->AddComponent<Demo>();
    // The scene load below destroys ordinary objects; the cursor has to survive it so that its
    // final position can be read.
    DontDestroyOnLoad(cursor);
    int afterwards = 0;
    demo->seq = tw.NewSequence(demo);
    demo->seq
        .Append(Step({1, 0, 0}, 0.1f).OnUpdate([&] {
            // Destroys demo, the sequence's owner, from inside the update of one of its own steps,
            // while the sequence is being advanced.
            if (frame() == 2) eng->LoadSceneImmediate("Empty");
        }))
        .Append(Step({3, 0, 0}, 0.1f).OnStart([&] { ++afterwards; }))
        .OnComplete([demo] { ++demo->completions; });
    Frames(20);
    // The second step's end position is applied to the cursor, yet its OnStart is not called,
    // since its callbacks stop with the owner.
    EXPECT_EQ(afterwards, 0);
    EXPECT_EQ(Pos(), (Vec3{3, 0, 0})) << "the surviving target lands on the last end";
    EXPECT_EQ(tw.count(), 0u);
}

TEST_F(Sequences, AStepThatEndsOutsideTheSequenceIsPassedOver) {
    struct Case {
        const char* name;
        std::function<void(GameObject* target, Tween& step)> end;
        int idleFrames;  // frames before the next step starts
    };
    // A destroyed target costs one frame before the next step starts; a step ended through its
    // handle costs none.
    const Case cases[] = {
        {"its target destroyed", [](GameObject* o, Tween&) { Destroy(o); }, 1},
        {"killed through its handle", [](GameObject*, Tween& t) { t.Kill(); }, 0},
        {"completed through its handle", [](GameObject*, Tween& t) { t.Complete(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cursor->transform().SetLocalPosition({});
        GameObject* other = Make("other");
        bool done = false;
        Tween first = tw.LocalMoveX(other, 5, 0.1f);
        Sequence s = tw.NewSequence(obj);
        s.Append(first).Append(Step({2, 0, 0}, 0.1f)).OnComplete([&] { done = true; });
        Frames(2);
        c.end(other, first);
        Frames(c.idleFrames);
        EXPECT_EQ(Pos().x, 0);
        // Three of six frames take the cursor halfway to 2.
        Frames(3);
        EXPECT_NEAR(Pos().x, 1, 1e-4f) << "the next step took over";
        Frames(3);
        EXPECT_TRUE(done);
    }
}

TEST_F(Sequences, AKeptSequenceReplaysEachTimeItsObjectComesBack) {
    // Restarted on enable, and on completion it switches its own object off.
    struct Replay : Component {
        Sequence seq;
        void OnEnable() override { seq.Restart(); }
    };
    auto* r = obj->AddComponent<Replay>();
    int completions = 0;
    r->seq = tw.NewSequence(r);
    r->seq.Append(Step({1, 0, 0}, 0.1f)).SetKeepAlive().OnComplete([&] {
        ++completions;
        cursor->transform().SetLocalPosition({});
        obj->SetActive(false);
    });
    // The sequence completes in the sixth frame, and its callback then switches off the object
    // that owns it, so the other four frames change nothing.
    Frames(10);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(obj->activeSelf());
    Frames(10);
    EXPECT_EQ(completions, 1) << "idle while its object is off";
    // Switching the object on calls OnEnable, which restarts the kept sequence. The callback had
    // put the cursor back at 0, so three frames bring it to 0.5.
    obj->SetActive(true);
    Frames(3);
    EXPECT_NEAR(Pos().x, 0.5f, 1e-4f);
    Frames(3);
    EXPECT_EQ(completions, 2);
}

TEST_F(Sequences, ATweenThatRanAloneBeforeBecomingAStepIsKilledThroughItsSequence) {
    // Made in the other order than they are appended: killing the owner must complete them
    // as the sequence's steps, in its order, and count the sequence alone.
    std::vector<std::string> seen;
    // Both tweens run alone for two frames first, so they are already known to the tween system in
    // the order late, first.
    Tween late = tw.LocalMoveY(cursor, 3, 1).OnComplete([&] { seen.push_back("late"); });
    Tween first = Step({1, 0, 0}, 1).OnComplete([&] { seen.push_back("first"); });
    Frames(2);
    Sequence s = tw.NewSequence(cursor);
    s.Append(first).Append(late).OnComplete([&] { seen.push_back("sequence"); });
    Frames(2);
    // Two tweens and a sequence act on the cursor. Counted one by one they would give 3, and
    // completed in the order they were made, "late" would come before "first".
    EXPECT_EQ(tw.Kill(cursor, true), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "late", "sequence"}));
    EXPECT_EQ(tw.count(), 0u);
}
