/*
 * Steps animators through a test world and checks which clip events fire, in which frame, and what
 * state, clip time and sprite result. Controllers are built in code by Clip, Share, OneState and
 * Fighter, or parsed from JSON in one test, and the fixture's Add attaches them to objects. Record
 * turns each firing into a line such as "E@3" in fired, counted from origin, so order and timing
 * are compared together. Values, triggers and speeds set between steps are expected to count in
 * the very next step. Several tests call back into the animator from its own events or lookups,
 * where its lists and state change in the middle of a walk.
 */
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "TestWorld.h"
#include "engine/anim/Animator.h"

using namespace engine;

namespace {
// Binary fractions keep clip times exact, so the tests can sit on the boundaries.
constexpr float kDt = 0.125f;

// Takes the clip by value, so strike and slash in Fighter are copied and later changes to those
// locals cannot reach the shared clip.
std::shared_ptr<const AnimationClip> Share(AnimationClip c) {
    return std::make_shared<const AnimationClip>(std::move(c));
}
AnimationClip Clip(float length, bool loop) {
    AnimationClip c;
    c.length = length;
    c.loop = loop;
    return c;
}
// The one state is also the entry state, so playback begins in it without any parameter being set.
std::shared_ptr<AnimatorController> OneState(AnimationClip clip) {
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Only", Share(std::move(clip)));
    return c;
}

// A fighter-like controller: the "State" value picks the clip.
std::shared_ptr<AnimatorController> Fighter() {
    // Stopped is added first and is where playback enters. It also answers to 0, which is what
    // State reads after a rebind.
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Stopped", Share(Clip(1, true).AddFrame(0, "stand").AddEvent(0, "Enter")), 0);
    c->AddState("Caminar", Share(Clip(0.5f, true).AddFrame(0, "walk").AddEvent(0.25f, "Step")), 1);
    // Has neither a loop nor a next state, so it holds "cut" once its 0.5 s are over; Slash,
    // further down, moves on to Stopped instead.
    AnimationClip strike = Clip(0.5f, false).AddFrame(0, "raise").AddFrame(0.25f, "cut");
    strike.AddEvent(0.25f, "SetHit");
    c->AddState("Golpe1", Share(strike), 3);
    AnimationClip slash = Clip(0.25f, false).AddFrame(0, "slash");
    slash.next = "Stopped";
    // Added without a value, so in these tests it is reached through its trigger and not through
    // State.
    c->AddState("Slash", Share(slash));
    c->AddTrigger("Slash", "Slash");
    return c;
}
}  // namespace

class Anim : public TestWorld {
protected:
    // The members of this class are destroyed before those of its base. The engine has to go
    // first, while fired and origin still exist for the bindings that captured this.
    ~Anim() override { eng.reset(); }
    Animator* Add(GameObject* o, std::shared_ptr<const AnimatorController> c) {
        auto* a = o->AddComponent<Animator>();
        a->SetController(std::move(c));
        return a;
    }
    // Records the frame of every firing of `name`.
    void Record(Animator* a, const std::string& name) {
        // The name is captured by copy because the binding outlives this call.
        a->BindEvent(name, [this, name] { fired.push_back(name + "@" + Frame()); });
    }
    std::string Frame() const { return std::to_string(eng->frameCount() - origin); }
    void Step(int frames) { eng->StepFrames(frames, kDt); }

    std::vector<std::string> fired;
    std::int64_t origin = 0;  // frames are counted from here
};
using Lines = std::vector<std::string>;

TEST_F(Anim, EventsFireOnceEachTimePlaybackCrossesThem) {
    // An event fires in the step whose half-open range holds its time: 0.25 belongs to frame 3,
    // [0.25, 0.375), not to frame 2. The clip's end is the exception, firing on arrival, so 0.5
    // fires in frame 4. At half speed a step covers 0.0625 s and 0.25 opens the fifth. At speed 4
    // a step covers 0.5 s, four rounds of a 0.125 s loop, hence four firings a frame. At speed 0
    // the range is empty, so even an event at time 0 stays silent.
    struct Case {
        const char* name;
        float length;
        bool loop;
        float eventTime;
        float speed;
        int frames;
        Lines expected;
    };
    // Frame k plays [(k-1) * kDt * speed, k * kDt * speed).
    const Case cases[] = {
        {"mid clip", 0.5f, false, 0.25f, 1, 8, {"E@3"}},
        {"at time 0", 0.5f, false, 0, 1, 8, {"E@1"}},
        {"at the end of a clip that holds", 0.5f, false, 0.5f, 1, 8, {"E@4"}},
        {"time 0 of a loop, at every start", 0.5f, true, 0, 1, 9, {"E@1", "E@5", "E@9"}},
        {"end of a loop, at every wrap", 0.5f, true, 0.5f, 1, 8, {"E@4", "E@8"}},
        {"several loops in one step",
         0.125f,
         true,
         0.0625f,
         4,
         2,
         {"E@1", "E@1", "E@1", "E@1", "E@2", "E@2", "E@2", "E@2"}},
        {"time 0 with several loops a step", 0.125f, true, 0, 2, 1, {"E@1", "E@1"}},
        {"half speed", 0.5f, false, 0.25f, 0.5f, 8, {"E@5"}},
        {"frozen from the start", 0.5f, false, 0, 0, 8, {}},
        {"negative speed freezes", 0.5f, false, 0, -1, 8, {}},
    };
    for (const Case& c : cases) {
        fired.clear();
        auto* o = Make(c.name);
        auto* a = Add(o, OneState(Clip(c.length, c.loop).AddEvent(c.eventTime, "E")));
        a->SetSpeed(c.speed);
        Record(a, "E");
        // Reset for every case, since the engine's frame count runs on through all of them while
        // the expected lines count from 1.
        origin = eng->frameCount();
        Step(c.frames);
        EXPECT_EQ(fired, c.expected) << c.name;
        // The extra step lets the destroyed object go before the next case starts.
        Destroy(o);
        Step(1);
    }
}

TEST_F(Anim, SpeedChangesMidClipContinueFromTheCurrentTime) {
    auto* a = Add(Make("a"), OneState(Clip(1, false).AddEvent(0.25f, "E").AddEvent(0.5f, "F")));
    Record(a, "E");
    Record(a, "F");
    // Ends at 0.125 s. The ten frozen frames bring the count to 11, so the next step is frame 12.
    Step(1);
    a->SetSpeed(0);
    Step(10);
    EXPECT_DOUBLE_EQ(a->stateTime(), 0.125);
    EXPECT_TRUE(fired.empty());
    a->SetSpeed(3);  // [0.125, 0.5): E now, F at the next frame
    Step(1);
    EXPECT_EQ(fired, (Lines{"E@12"}));
    // 0.125 + 3 * 0.125 = 0.5, the very time of F. The range just played stops short of it, so F
    // waits for frame 13.
    EXPECT_DOUBLE_EQ(a->stateTime(), 0.5);
    Step(1);
    EXPECT_EQ(fired, (Lines{"E@12", "F@13"}));
}

// A speed from a broken schedule once spun the loop for ever.
TEST_F(Anim, AnySpeedEndsTheFrameAndKeepsTheClipTimeInsideTheClip) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Even 1e9 asks for 0.125 * 1e9 / 0.5 = 250 million rounds of the clip in one frame, so the
    // work per frame has to be bounded whatever the speed. Infinity and NaN give no usable clip
    // time at all.
    const float speeds[] = {1e30f, 3.4e38f, inf, nan, -inf, 1e9f};
    Animator* animators[6];
    int hits[6] = {};
    for (int i = 0; i < 6; ++i) {
        animators[i] = Add(Make("a"), OneState(Clip(0.5f, true).AddEvent(0.25f, "E")));
        // The index is captured by value, because the loop variable is gone by the time the event
        // fires.
        animators[i]->BindEvent("E", [&hits, i] { ++hits[i]; });
        animators[i]->SetSpeed(speeds[i]);
    }
    Step(3);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(speeds[i]);
        EXPECT_GE(animators[i]->stateTime(), 0.0);
        EXPECT_LT(animators[i]->stateTime(), 0.5);
        EXPECT_LE(hits[i], 3 * 8) << "a few cycles' events a frame at most";
    }
}

TEST_F(Anim, StateValueSelectsTheClipOnEntryAndOnChangeOnly) {
    // Changes State from inside a frame, during Update, rather than between steps. The change
    // counts in the same frame: the 0 set in frame 6 gives Enter@6.
    struct Setter : Component {
        Animator* anim = nullptr;
        std::vector<std::pair<int, int>> plan;  // frame, value
        void Update() override {
            for (auto& [frame, value] : plan)
                if (frame == engine::Engine::Current().frameCount())
                    anim->SetInteger("State", value);
        }
    };
    auto* o = Make("samurai");
    auto* a = Add(o, Fighter());
    Record(a, "Enter");
    Record(a, "Step");
    a->SetInteger("State", 1);  // before the first frame: entry goes straight to it
    auto* s = o->AddComponent<Setter>();
    s->anim = a;
    s->plan = {{2, 1}, {3, 2}, {4, 1}, {6, 0}};
    // 1 at frame 2 is the value it has; 2 selects nothing; 1 at frame 4 selects the state
    // already playing. None restarts the walk: its step at 0.25 s comes at frame 3 only.
    Step(5);
    EXPECT_EQ(a->currentState(), "Caminar");
    // Five steps make 0.625 s, one full round of the 0.5 s walk and 0.125 s more. A restart at any
    // of the planned changes would give another time.
    EXPECT_DOUBLE_EQ(a->stateTime(), 5 * kDt - 0.5);
    Step(1);
    // The walk's next Step would be at 0.75 s, in frame 7, so it appears once. Enter sits at time
    // 0 of Stopped and fires in the frame of the transition.
    EXPECT_EQ(fired, (Lines{"Step@3", "Enter@6"}));
    EXPECT_EQ(a->currentState(), "Stopped");
    EXPECT_DOUBLE_EQ(a->stateTime(), kDt) << "a transition starts the clip in its own frame";
}

TEST_F(Anim, ClipEndHoldsTheLastFrameOrGoesToItsNextState) {
    std::vector<std::string> shown;
    auto* a = Add(Make("f"), Fighter());
    a->BindSprite([&](const std::string& s) { shown.push_back(s); });
    a->SetInteger("State", 3);
    Step(6);
    // The sprite is the one for the time at the end of the frame: after two steps the time is 0.25
    // and "cut" already shows, while an event at 0.25 would fire only in frame 3. The sink is
    // called every frame, even when the sprite is unchanged or the clip is holding.
    EXPECT_EQ(shown, (Lines{"raise", "cut", "cut", "cut", "cut", "cut"}));
    EXPECT_EQ(a->currentState(), "Golpe1");
    EXPECT_DOUBLE_EQ(a->stateTime(), 0.5);

    a->SetTrigger("Slash");
    // A step now covers 0.1875 s, so the first stays inside the 0.25 s slash and the second
    // overshoots it by 0.125 s.
    a->SetSpeed(1.5f);
    Step(1);
    EXPECT_EQ(a->currentState(), "Slash");
    EXPECT_EQ(shown.back(), "slash");
    Step(1);  // 0.375 s into a 0.25 s slash
    EXPECT_EQ(a->currentState(), "Stopped");
    EXPECT_EQ(shown.back(), "stand");
    EXPECT_DOUBLE_EQ(a->stateTime(), 0.125) << "the time past the end goes on in the next state";
}

TEST_F(Anim, TriggersAreConsumedByTheTransitionThatTakesThem) {
    auto c = std::make_shared<AnimatorController>();
    // Triggers in a state's own map lead out of that state only, here from Idle to Busy. The one
    // given to AddTrigger below works from any state, Shake itself included.
    c->AddState("Idle", Share(Clip(1, true))).triggers = {{"Work", "Busy"}};
    c->AddState("Busy", Share(Clip(1, true)));
    c->AddState("Shake", Share(Clip(1, true)));
    c->AddTrigger("Sacudir", "Shake");
    auto* a = Add(Make("tree"), c);
    Step(1);

    a->SetTrigger("Sacudir");
    a->SetTrigger("Sacudir");  // set twice, still one trigger
    Step(1);
    EXPECT_EQ(a->currentState(), "Shake");
    Step(1);
    // A second pending Sacudir would have restarted Shake in this step and left the time at one
    // kDt.
    EXPECT_DOUBLE_EQ(a->stateTime(), 2 * kDt) << "consumed: no second restart";

    a->SetTrigger("Work");  // Shake has no way out on Work: it waits
    Step(3);
    EXPECT_EQ(a->currentState(), "Shake");
    a->SetTrigger("Sacudir");
    Step(1);  // any-state Shake -> Shake restarts; Work still waits
    EXPECT_DOUBLE_EQ(a->stateTime(), kDt);
    // Work has been pending since before the restart of Shake. The step enters Idle and takes its
    // way out to Busy at once, and the step after shows that the trigger is used up.
    a->Play("Idle");
    Step(1);
    EXPECT_EQ(a->currentState(), "Busy") << "the waiting trigger is taken from Idle";
    Step(1);
    EXPECT_EQ(a->currentState(), "Busy");
}

TEST_F(Anim, PlayRestartsAStateAndRebindClearsEverything) {
    auto* a = Add(Make("f"), Fighter());
    Record(a, "SetHit");
    a->SetInteger("State", 3);
    Step(3);
    // SetHit lies at 0.25 s, which is played in the third step after a start. Playing the current
    // state again rewinds it, so the blow comes at frames 3 and 6.
    a->Play("Golpe1");  // from its start: the blow lands again
    Step(3);
    EXPECT_EQ(fired, (Lines{"SetHit@3", "SetHit@6"}));

    a->Play("Nowhere");
    // An unknown state name leaves a warning and the current state, not an exception.
    EXPECT_TRUE(log.Contains("Animator on 'f' has no state 'Nowhere'", LogLevel::Warning));
    EXPECT_EQ(a->currentState(), "Golpe1");

    a->SetTrigger("Slash");
    a->SetSpeed(0.5f);
    // Drops the parameters and the pending Slash and returns to the entry state without waiting
    // for a step. Speed stays at 0.5, so the two steps below add 2 * 0.0625 s, which equals one
    // kDt.
    a->Rebind();
    EXPECT_EQ(a->GetInteger("State"), 0);
    EXPECT_EQ(a->currentState(), "Stopped");
    Step(2);
    EXPECT_EQ(a->currentState(), "Stopped") << "the trigger went with the rebind";
    EXPECT_DOUBLE_EQ(a->stateTime(), kDt) << "speed is not a parameter";
}

TEST_F(Anim, ReactivatedObjectStartsFromEntryAndKeepsWhatASiblingSetsOnEnable) {
    // The heart: "Failed" plays the loss, whose last event rebinds and hides the heart;
    // showing it again sets "Appear" in a sibling's OnEnable.
    auto c = AnimatorController::FromJson(nlohmann::json::parse(R"({
        "states": [
            {"name": "Idle", "clip": {"length": 1, "loop": true,
                                      "frames": [{"time": 0, "sprite": "heart"}]},
             "triggers": {"Failed": "Lose", "Appear": "Appear"}},
            {"name": "Lose", "clip": {"length": 0.25, "frames": [{"time": 0, "sprite": "break"}],
                                      "events": [{"time": 0.25, "function": "Destroy"}]}},
            {"name": "Appear", "clip": {"length": 0.25, "next": "Idle",
                                        "frames": [{"time": 0, "sprite": "pop"}]}}
        ]
    })"));
    struct Life : Component {
        Animator* anim = nullptr;
        void OnEnable() override {
            // The pointer is filled in only after both components exist, so an OnEnable that runs
            // while the component is being added finds it null.
            if (anim) anim->SetTrigger("Appear");
        }
    };
    auto* heart = Make("heart");
    auto* life = heart->AddComponent<Life>();  // before the animator on purpose
    auto* a = Add(heart, c);
    // Calls back into the animator from its own event: the rebind returns it to Idle, then the
    // object is hidden while that animator's step is still running.
    a->BindEvent("Destroy", [&] {
        a->Rebind();
        heart->SetActive(false);
        fired.push_back("Destroy@" + Frame());
    });
    life->anim = a;
    Step(1);
    a->SetTrigger("Failed");
    // Failed is taken in frame 2, which plays Lose to 0.125 s. Frame 3 reaches its end at 0.25 s
    // and fires Destroy; in the last step the heart is already hidden.
    Step(3);
    EXPECT_EQ(fired, (Lines{"Destroy@3"}));
    EXPECT_FALSE(heart->activeSelf());

    heart->SetActive(true);
    // The trigger set in OnEnable has to survive the animator's own restart on activation. It is
    // taken from Idle in the first frame, so "pop" shows and not "heart".
    Step(1);
    EXPECT_EQ(a->currentState(), "Appear");
    EXPECT_EQ(a->sprite(), "pop");
    Step(2);
    EXPECT_EQ(a->currentState(), "Idle");

    // Deactivated mid-clip, it comes back from its entry with its parameters cleared.
    auto two = std::make_shared<AnimatorController>();
    two->AddState("Idle", Share(Clip(1, true)));
    two->AddState("Run", Share(Clip(1, true)), 1);
    auto* f = Make("runner");
    auto* fa = Add(f, two);
    fa->SetInteger("State", 1);
    Step(3);
    // Off and on with no step in between still counts as a restart. State goes back to 0, so the
    // entry state Idle plays and not Run, and the time is that of a single step.
    f->SetActive(false);
    f->SetActive(true);
    Step(1);
    EXPECT_EQ(fa->currentState(), "Idle");
    EXPECT_EQ(fa->GetInteger("State"), 0);
    EXPECT_DOUBLE_EQ(fa->stateTime(), kDt);
}

TEST_F(Anim, EventsThatHideOrFreeTheirObjectStopItsPlayback) {
    eng->RegisterScene("Empty", [](Engine&) {});
    enum class Act { Deactivate, Disable, Destroy, FreeNow, PlayOther };
    struct Case {
        const char* name;
        Act act;
        Lines expected;
    };
    const Case cases[] = {
        {"deactivate", Act::Deactivate, {"first", "later"}},
        {"disable the animator", Act::Disable, {"first", "later"}},
        {"destroy", Act::Destroy, {"first", "later"}},
        {"freed at once by a scene load", Act::FreeNow, {"first"}},
        {"play another state", Act::PlayOther, {"first", "later"}},
    };
    for (const Case& c : cases) {
        Lines seen;
        auto* o = Make("victim");
        // Both events lie at 0.25 s, so Never is due right after Go in the same step. Whatever Go
        // does to its object, the rest of the old clip's events must be dropped.
        auto ctl = OneState(Clip(0.5f, false).AddEvent(0.25f, "Go").AddEvent(0.25f, "Never"));
        ctl->AddState("Other", Share(Clip(1, false)));
        auto* a = Add(o, ctl);
        a->BindEvent("Go", [&, o, a] {
            seen.push_back("first");
            switch (c.act) {
                case Act::Deactivate:
                    o->SetActive(false);
                    break;
                case Act::Disable:
                    a->SetEnabled(false);
                    break;
                case Act::Destroy:
                    Destroy(o);
                    break;
                // Frees the animator, and the later one with it, while the event is still being
                // called. That is why this case alone expects no "later".
                case Act::FreeNow:
                    eng->LoadSceneImmediate("Empty");
                    break;
                case Act::PlayOther:
                    a->Play("Other");
                    break;
            }
        });
        a->BindEvent("Never", [&] { seen.push_back("never"); });
        // A later animator in the same walk still plays.
        auto* later = Add(Make("later"), OneState(Clip(1, false).AddEvent(0.25f, "L")));
        later->BindEvent("L", [&] { seen.push_back("later"); });
        Step(3);
        EXPECT_EQ(seen, c.expected) << c.name;
        // Clears the scene between cases, because the bindings hold references to this pass's own
        // seen.
        eng->LoadSceneImmediate("Empty");
    }
}

TEST_F(Anim, OutputsGoOnlyWhereTheyAreStillWanted) {
    auto* o = Make("flash");
    // Scale is blended between its keys: 0.125 s is halfway from 0 to 2, so x is 1 after one step
    // and 2 after two.
    auto clip = Clip(0.25f, false).AddScale(0, {0, 0, 1}).AddScale(0.25f, {2, 2, 1});
    clip.AddFrame(0, "flash_0").AddEvent(0, "Unbound");
    auto* a = Add(o, OneState(clip));
    auto* renderer = Make("renderer")->AddComponent<Component>();
    int pushed = 0;
    // The second argument names the owner of the sink. Once that component is gone the sink is no
    // longer called.
    a->BindSprite([&](const std::string&) { ++pushed; }, renderer);
    Step(1);
    EXPECT_FLOAT_EQ(o->transform().localScale().x, 1);
    EXPECT_EQ(pushed, 1);
    EXPECT_TRUE(
        log.Contains("Animation event 'Unbound' on 'flash' has no receiver", LogLevel::Warning));
    Destroy(&renderer->gameObject());
    Step(1);  // freed at the end of this frame
    // Read only after the frame in which the renderer was freed, since pushes during that frame
    // are not part of the check.
    const int before = pushed;
    Step(1);
    EXPECT_EQ(pushed, before) << "the sink's owner is gone";
    // Losing the sprite sink does not stop the clip: its scale still reaches the object.
    EXPECT_FLOAT_EQ(o->transform().localScale().x, 2);

    // Bindings whose owner is gone are skipped, others of the same name still run.
    auto* b = Add(Make("b"), OneState(Clip(1, false).AddEvent(0.125f, "Hit")));
    auto* listener = Make("listener")->AddComponent<Component>();
    b->BindEvent(
        "Hit", [&] { fired.push_back("dead"); }, listener);
    b->BindEvent("Hit", [&] { fired.push_back("alive"); });
    // The event at 0.125 s is played in the second step. By then the listener is gone, so its
    // binding is skipped and the one without an owner runs.
    Destroy(listener);
    Step(3);
    EXPECT_EQ(fired, (Lines{"alive"}));
}

TEST_F(Anim, SpriteLookupsHappenOncePerClipFrameAndShowEveryFrame) {
    struct Pic {
        std::string name;
    };
    const Pic raise{"raise"}, cut{"cut"};
    std::vector<std::string> looked;
    std::vector<const Pic*> shown;
    auto* a = Add(Make("f"), Fighter());
    // The lookup turns a sprite name into a Pic and the sink receives the Pic. Recording both
    // calls separately shows that answers are remembered while showing goes on every frame.
    a->BindSpriteLookup<Pic>(
        [&](const std::string& name) -> const Pic* {
            looked.push_back(name);
            return name == "raise" ? &raise : name == "cut" ? &cut : nullptr;
        },
        [&](const Pic* p) { shown.push_back(p); });
    a->SetInteger("State", 3);
    Step(6);
    EXPECT_EQ(looked, (Lines{"raise", "cut"}));
    EXPECT_EQ(shown, (std::vector<const Pic*>{&raise, &cut, &cut, &cut, &cut, &cut}));

    a->SetInteger("State", 0);  // "stand" is unknown: looked up once, never shown
    Step(3);
    EXPECT_EQ(looked.back(), "stand");
    // A null answer is remembered like any other, so an unknown name is not asked for again on
    // each frame, and null never reaches the sink.
    EXPECT_EQ(std::count(looked.begin(), looked.end(), "stand"), 1);
    EXPECT_EQ(shown.size(), 6u);

    a->SetInteger("State", 3);  // back to a clip seen before: nothing looked up again
    Step(2);
    // Three in all: "raise", "cut" and "stand". Leaving Golpe1 and returning to it does not forget
    // its sprites.
    EXPECT_EQ(looked.size(), 3u);
    EXPECT_EQ(shown.back(), &cut);
}

TEST_F(Anim, BindingsAddedByAnEventAreReachedInTheSameWalk) {
    auto* a = Add(Make("f"), OneState(Clip(0.25f, true).AddEvent(0, "Tick")));
    int first = 0, added = 0;
    a->BindEvent("Tick", [&] {
        // Only the first firing adds bindings. Forty of them make the list grow a good deal while
        // it is being walked, so the walk must cope with storage that moves.
        if (first++ == 0)
            for (int i = 0; i < 40; ++i) a->BindEvent("Tick", [&] { ++added; });
    });
    Step(1);
    EXPECT_EQ(added, 40) << "appended bindings of the same name are reached in the same walk";
    // The 0.25 s loop comes round every two frames, so these steps hold one more Tick, in frame 3.
    // It runs each of the 40 added bindings once more and adds none.
    Step(2);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(added, 80);
}

TEST_F(Anim, ASpriteShownFrameAfterFrameIsLookedUpAgainAfterARebindOrASwap) {
    struct Pic {
        std::string name;
    };
    const Pic first{"first"}, second{"second"};
    std::vector<std::string> looked;
    std::vector<const Pic*> shown;
    auto clip = Share(Clip(1, true).AddFrame(0, "a").AddFrame(0.5f, "b"));
    // Each call builds a new controller around the same clip object, so only the controller
    // differs after a swap.
    auto controller = [&] {
        auto c = std::make_shared<AnimatorController>();
        c->AddState("Only", clip);
        return c;
    };
    // The returned lambda outlives this call, so pic is captured by value; looked belongs to the
    // test and can be held by reference.
    auto lookup = [&](const Pic* pic) {
        return [&looked, pic](const std::string& name) -> const Pic* {
            looked.push_back(name);
            return pic;
        };
    };
    auto show = [&](const Pic* p) { shown.push_back(p); };
    auto* a = Add(Make("f"), controller());
    a->BindSpriteLookup<Pic>(lookup(&first), show);
    Step(2);
    a->BindSpriteLookup<Pic>(lookup(&second), show);  // same clip frame, new lookup
    Step(1);
    // Remembered sprites belong to the binding that looked them up. Without forgetting them, the
    // second binding would go on showing the first one's Pic.
    EXPECT_EQ(looked, (Lines{"a", "a"}));
    EXPECT_EQ(shown, (std::vector<const Pic*>{&first, &first, &second}));

    a->SetController(controller());  // the same clip under another controller
    Step(1);
    EXPECT_EQ(looked, (Lines{"a", "a", "a"}));
    // The new controller started the clip again, so the time is 0.125 s here. Seven steps bring it
    // to 1.0, through "b" and round to "a", whose sprite is still known.
    Step(7);  // into "b" and round to "a" again: each looked up once
    EXPECT_EQ(looked, (Lines{"a", "a", "a", "b"}));
    EXPECT_EQ(shown.size(), 11u);
    EXPECT_EQ(shown.back(), &second);
}

TEST_F(Anim, ALookupThatRebindsTheAnimatorHandsOverToTheNewBinding) {
    struct Pic {
        std::string name;
    };
    const Pic oldPic{"old"}, newPic{"new"};
    std::vector<const Pic*> shown;
    auto* a = Add(Make("f"), OneState(Clip(1, true).AddFrame(0, "a")));
    auto show = [&](const Pic* p) { shown.push_back(p); };
    auto fresh = [&](const std::string&) -> const Pic* { return &newPic; };
    // The first lookup binds another lookup in its own place (and drops the sprites known so
    // far): what it answers belongs to a binding that is gone.
    a->BindSpriteLookup<Pic>(
        [&](const std::string&) -> const Pic* {
            // Replaces the binding while its own lookup is running. The oldPic returned afterwards
            // must be neither shown nor remembered for the new binding.
            a->BindSpriteLookup<Pic>(fresh, show);
            return &oldPic;
        },
        show);
    Step(3);
    // Without this an empty list would pass the loop below unnoticed.
    ASSERT_FALSE(shown.empty());
    for (const Pic* p : shown) EXPECT_EQ(p, &newPic);
}

TEST_F(Anim, AnimatorsSwitchedByAnEarlierOnesEventAreMetAsTheyAreThenAcrossTheWholeList) {
    // More animators than one word of the system's bits; the third one's event switches a
    // later one off, another on, and destroys one between them.
    std::vector<Animator*> as;
    for (int i = 0; i < 70; ++i)
        as.push_back(Add(Make("a" + std::to_string(i)), OneState(Clip(1, true))));
    // At 0.125 s the event falls at the start of the second step, when every animator but the
    // disabled 68 has played one frame.
    as[3]->SetController(OneState(Clip(1, true).AddEvent(0.125f, "Go")));
    as[68]->SetEnabled(false);
    // The walk follows the order of creation, so 66 and 68 have not had their turn when this runs.
    // Animator 10 is freed after the frame, and its pointer is not used again.
    as[3]->BindEvent("Go", [&] {
        as[66]->SetEnabled(false);
        as[68]->SetEnabled(true);
        Destroy(&as[10]->gameObject());
    });
    Step(2);  // the event comes in the second frame
    EXPECT_DOUBLE_EQ(as[69]->stateTime(), 2 * kDt);
    EXPECT_DOUBLE_EQ(as[66]->stateTime(), kDt) << "switched off before its turn in the walk";
    EXPECT_DOUBLE_EQ(as[68]->stateTime(), kDt) << "switched on before its turn: it plays";
    Step(1);
    EXPECT_DOUBLE_EQ(as[69]->stateTime(), 3 * kDt);
    EXPECT_DOUBLE_EQ(as[68]->stateTime(), 2 * kDt);
    EXPECT_DOUBLE_EQ(as[66]->stateTime(), kDt);
    as[66]->SetEnabled(true);  // after the list closed up over the destroyed one
    Step(2);
    EXPECT_DOUBLE_EQ(as[66]->stateTime(), 2 * kDt) << "back from its entry";
    EXPECT_DOUBLE_EQ(as[69]->stateTime(), 5 * kDt);
    // Stands before the one that fired the event, so neither the switching nor the closing of the
    // list may cost it or repeat a step.
    EXPECT_DOUBLE_EQ(as[2]->stateTime(), 5 * kDt);
}
