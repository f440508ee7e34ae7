/*
 * Checks the order in which the engine calls components, and what frames do to objects, transforms
 * and services. Probe writes one journal line per callback; a test builds objects, runs frames and
 * compares the journal with the exact list it expects, clearing it first where only later calls
 * matter. Other tests read the results directly: lookups, world positions, weak references, fixed
 * step counts. A probe needs its journal before its first callback, so AddProbe fills in the
 * fields while waking is held back.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"

using namespace engine;

namespace {
// The callbacks overridden here all go through Log, which writes through j, so j must be set
// before the engine makes the first of them.
struct Probe : Component {
    Journal* j = nullptr;
    std::string id;
    // Runs after "Update" is logged, so whatever it causes appears in the journal behind that
    // line.
    std::function<void(Probe&)> onUpdate;
    void Log(const char* what) { j->Add(id + ":" + what); }
    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void Update() override {
        Log("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }
    void OnApplicationQuit() override { Log("Quit"); }
};
// AddComponent alone could wake the probe while j is still null. The BeginBuild and EndBuild pair
// holds Awake and OnEnable back until both fields are set. Inside an outer build the probe stays
// asleep until that one ends too.
Probe* AddProbe(GameObject* o, Journal& j, std::string id) {
    o->engine().BeginBuild();
    auto* p = o->AddComponent<Probe>();
    p->j = &j;
    p->id = std::move(id);
    o->engine().EndBuild();
    return p;
}
using Lines = std::vector<std::string>;
}  // namespace

using Lifecycle = TestWorld;

// Two frames run but A:Update appears once: the object marked between them gets no update in the
// second frame, only OnDisable and OnDestroy.
TEST_F(Lifecycle, FullOrderAcrossOneFrameAndDestruction) {
    auto* a = Make("a");
    AddProbe(a, j, "A");
    Frames(1);
    Destroy(a);
    EXPECT_NE(eng->Find("a"), nullptr) << "destruction waits for the end of the frame";
    Frames(1);
    EXPECT_EQ(j.lines, (Lines{"A:Awake", "A:OnEnable", "A:Start", "A:Update", "A:LateUpdate",
                              "A:OnDisable", "A:OnDestroy"}));
    EXPECT_EQ(eng->Find("a"), nullptr);
}

// Awake and OnEnable come as a pair for each component, X before Y, whereas Start runs for both
// before either gets Update.
TEST_F(Lifecycle, BuildDefersAwakeUntilFieldsAreSetAndKeepsCreationOrder) {
    int seenInAwake = -1;
    struct Field : Component {
        int value = 0;
        int* seen = nullptr;
        void Awake() override { *seen = value; }
    };
    {
        // AddProbe opens and closes a build of its own inside this one. The journal must still be
        // empty at the end of the block, so only the outermost end lets the components wake.
        Engine::BuildScope b(*eng);
        auto* f = Make("f")->AddComponent<Field>();
        f->seen = &seenInAwake;
        // Set after AddComponent has returned; Awake can read 7 instead of the default 0 only
        // because it is held back.
        f->value = 7;
        AddProbe(Make("x"), j, "X");
        AddProbe(Make("y"), j, "Y");
        EXPECT_TRUE(j.lines.empty());
    }
    EXPECT_EQ(seenInAwake, 7);
    Frames(1);
    EXPECT_EQ(j.lines, (Lines{"X:Awake", "X:OnEnable", "Y:Awake", "Y:OnEnable", "X:Start",
                              "Y:Start", "X:Update", "Y:Update", "X:LateUpdate", "Y:LateUpdate"}));
}

// The hidden object is inactive before it gets its probe, so H has logged nothing when the parent
// goes off, and it gets no OnDisable because it was never enabled.
TEST_F(Lifecycle, DeactivateParentDisablesSubtreeAndReactivateSkipsAwakeAndStart) {
    auto* parent = Make("p");
    auto* child = Make("c", parent);
    auto* hidden = Make("h", parent);
    hidden->SetActive(false);
    AddProbe(parent, j, "P");
    AddProbe(child, j, "C");
    AddProbe(hidden, j, "H");
    Frames(1);
    j.lines.clear();
    parent->SetActive(false);
    EXPECT_EQ(j.lines, (Lines{"P:OnDisable", "C:OnDisable"}));
    // The child is off only through its parent. Its own flag stays true, which is why it comes
    // back with the parent while the hidden object does not.
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    j.lines.clear();
    parent->SetActive(true);
    Frames(1);
    // No second Awake or Start: those belong to the first activation, and only OnEnable repeats.
    EXPECT_EQ(j.lines, (Lines{"P:OnEnable", "C:OnEnable", "P:Update", "C:Update", "P:LateUpdate",
                              "C:LateUpdate"}));
    hidden->SetActive(true);
    EXPECT_EQ(j.Count("H:Awake"), 1) << "awake comes when first active in the hierarchy";
}

// The two frames spent disabled add nothing, so the count goes from 1 to 2 only after enabling
// again. Start stays at 1, since it does not repeat with OnEnable.
TEST_F(Lifecycle, ComponentDisabledOnItsOwnStopsUpdatesOnly) {
    auto* o = Make("o");
    auto* p = AddProbe(o, j, "P");
    Frames(1);
    p->SetEnabled(false);
    Frames(2);
    EXPECT_EQ(j.Count("P:Update"), 1);
    EXPECT_EQ(j.Count("P:OnDisable"), 1);
    p->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(j.Count("P:Update"), 2);
    EXPECT_EQ(j.Count("P:Start"), 1);
}

// B comes after A in creation order, so when A's update destroys it, its own update is still ahead
// and gets dropped. N wakes inside A's update, when AddProbe ends its build, but is left out of
// this frame's LateUpdate as well.
TEST_F(Lifecycle, ChangesDuringUpdates) {
    // Created during an update: awake at once, start and update from the next frame.
    // Destroyed during an update: no further updates, callbacks at the end of the frame.
    auto* a = Make("a");
    auto* b = Make("b");
    auto* pa = AddProbe(a, j, "A");
    AddProbe(b, j, "B");
    Frames(1);
    j.lines.clear();
    pa->onUpdate = [&](Probe& self) {
        self.onUpdate = nullptr;
        AddProbe(Make("n"), j, "N");
        Destroy(b);
    };
    Frames(1);
    EXPECT_EQ(j.lines, (Lines{"A:Update", "N:Awake", "N:OnEnable", "A:LateUpdate", "B:OnDisable",
                              "B:OnDestroy"}));
    j.lines.clear();
    Frames(1);
    // N:Start comes before A:Update although A is older: pending starts are all done before the
    // updates begin.
    EXPECT_EQ(j.lines, (Lines{"N:Start", "A:Update", "N:Update", "A:LateUpdate", "N:LateUpdate"}));
}

// The walk goes A, B, C, D. A's update turns B off before its turn and C on before its turn, so
// C:Update appears and B:Update does not. D turns B on when the walk has passed it: too late for
// Update, but in time for LateUpdate, where B is back in its creation place.
TEST_F(Lifecycle, EnableAndDisableDuringUpdatesAreMetInCreationOrder) {
    // Enabled behind the running update: updated this frame. Enabled ahead of it: next frame.
    auto* pa = AddProbe(Make("a"), j, "A");
    auto* pb = AddProbe(Make("b"), j, "B");
    auto* pc = AddProbe(Make("c"), j, "C");
    auto* pd = AddProbe(Make("d"), j, "D");
    Frames(1);
    pc->SetEnabled(false);
    j.lines.clear();
    pa->onUpdate = [&](Probe& self) {
        self.onUpdate = nullptr;
        pb->SetEnabled(false);
        pc->SetEnabled(true);
    };
    pd->onUpdate = [&](Probe& self) {
        self.onUpdate = nullptr;
        pb->SetEnabled(true);
    };
    Frames(1);
    EXPECT_EQ(j.lines,
              (Lines{"A:Update", "B:OnDisable", "C:OnEnable", "C:Update", "D:Update", "B:OnEnable",
                     "A:LateUpdate", "B:LateUpdate", "C:LateUpdate", "D:LateUpdate"}));
}

// Only the parent is destroyed, yet the child must go with it, and the unrelated object must stay.
TEST_F(Lifecycle, DestroyingParentTakesChildrenAndDisableSeesOtherDoomedObjects) {
    auto* p = Make("p");
    auto* c = Make("c", p);
    auto* probe = AddProbe(c, j, "C");
    bool sawSibling = false;
    auto* other = Make("other");
    AddProbe(other, j, "O");
    probe->onUpdate = nullptr;
    struct PeekOnDisable : Component {
        GameObject* target = nullptr;
        bool* saw = nullptr;
        // Runs while both parent and child are on their way out. The child's probe must still be
        // found here, so no component may be freed before the OnDisable calls are done.
        void OnDisable() override { *saw = target->GetComponent<Probe>() != nullptr; }
    };
    // Needs no build scope: only OnDisable reads these two pointers, and it runs long after they
    // are set.
    auto* peek = p->AddComponent<PeekOnDisable>();
    peek->target = c;
    peek->saw = &sawSibling;
    Frames(1);
    Destroy(p);
    Frames(1);
    EXPECT_TRUE(sawSibling);
    EXPECT_EQ(eng->Find("c"), nullptr);
    EXPECT_NE(eng->Find("other"), nullptr);
}

// The tree is root with a and b, each holding an object called "target", and b is switched off.
// The marker under b is made first, so a lookup that went by creation order would give m1 where m2
// is expected.
TEST_F(Lifecycle, FindAndLookupsByType) {
    auto* root = Make("root");
    auto* a = Make("a", root);
    auto* a1 = Make("target", a);
    auto* b = Make("b", root);
    auto* b1 = Make("target", b);
    b->SetActive(false);
    struct Marker : Component {};
    auto* m1 = b1->AddComponent<Marker>();
    auto* m2 = a1->AddComponent<Marker>();
    EXPECT_EQ(root->FindChild("target"), a1) << "depth first";
    EXPECT_EQ(b->FindChild("target"), b1) << "inactive ones included";
    EXPECT_EQ(root->GetComponentInChildren<Marker>(), m2);
    // With true, inactive objects count too, and the result follows the tree: a's branch before
    // b's. With false, m1 drops out because its parent is inactive, though its own object was
    // never switched off.
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(true), (std::vector<Marker*>{m2, m1}));
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(false), (std::vector<Marker*>{m2}));
    // The search begins at the object itself, so a1 finds its own marker.
    EXPECT_EQ(a1->GetComponentInParent<Marker>(), m2);
    // m1 is older but sits under the inactive b, so it is passed over.
    EXPECT_EQ(eng->FindObjectOfType<Marker>(), m2);
}

// The template sets each field after AddComponent, and Awake must still see 3 and 4. Instantiate
// therefore has to hold waking back until the template has returned, for the inner object as well
// as the outer one.
TEST_F(Lifecycle, TemplatesInstantiateWithChildrenUnderAParent) {
    struct Count : Component {
        int awakes = 0;
        int fieldAtAwake = -1;
        int field = 0;
        void Awake() override {
            ++awakes;
            fieldAtAwake = field;
        }
    };
    Template prefab = [](GameObject* parent) {
        auto* o = GameObject::Create("copy", parent);
        o->AddComponent<Count>()->field = 3;
        GameObject::Create("inner", o)->AddComponent<Count>()->field = 4;
        return o;
    };
    auto* holder = Make("holder");
    auto* x = Instantiate(prefab, holder);
    auto* y = Instantiate(prefab, holder);
    EXPECT_NE(x, y);
    EXPECT_EQ(holder->children().size(), 2u);
    EXPECT_EQ(x->GetComponent<Count>()->fieldAtAwake, 3);
    EXPECT_EQ(y->FindChild("inner")->GetComponent<Count>()->fieldAtAwake, 4);
}

// Scale applies first, then turn, then move: the child's (1, 0) is doubled to (2, 0), turned by 90
// degrees to (0, 2) and moved by (1, 2) to (1, 4).
TEST_F(Lifecycle, WorldTransformComposesParentMoveTurnAndScale) {
    auto* p = Make("p");
    auto* c = Make("c", p);
    p->transform().SetLocalPosition({1, 2, 0});
    p->transform().SetLocalEulerAngles({0, 0, 90});
    p->transform().SetLocalScale({2, 2, 1});
    c->transform().SetLocalPosition({1, 0, 0});
    Vec3 w = c->transform().position();
    EXPECT_NEAR(w.x, 1, 1e-5);
    EXPECT_NEAR(w.y, 4, 1e-5);
    // Setting a world position runs the same chain backwards: (3, 3) less (1, 2) is (2, 1), turned
    // back it is (1, -2), and halved it gives a local position of (0.5, -1).
    c->transform().SetPosition({3, 3, 0});
    EXPECT_NEAR(c->transform().position().x, 3, 1e-5);
    EXPECT_NEAR(c->transform().position().y, 3, 1e-5);
    // The child has no turn of its own; the 90 is its parent's.
    EXPECT_FLOAT_EQ(c->transform().eulerAngles().z, 90);
}

// The cases build on each other, so their order matters. With the child at x = 2, the parent's
// scale of 3 gives 6 and the grandparent's move adds y = 5. Its turn of 90 degrees makes (6, 0)
// into (0, 6), hence (0, 11). The child at x = 3 then gives 9 + 5 = 14.
TEST_F(Lifecycle, KeptWorldFramesFollowEveryChangeUpTheParents) {
    // The world frame is kept between asks; each change below must show at once in the
    // grandchild, as a frame worked out from nothing shows it.
    auto* g = Make("grand");
    auto* p = Make("parent", g);
    auto* c = Make("child", p);
    auto* other = Make("other");
    other->transform().SetLocalPosition({0, 10, 0});
    c->transform().SetLocalPosition({1, 0, 0});
    struct Case {
        const char* what;
        std::function<void()> change;
        Vec3 expected;
    };
    const Case cases[] = {
        {"as built", [] {}, {1, 0, 0}},
        {"child field",
         [&] { c->transform().SetLocalPosition(c->transform().localPosition().WithX(2)); },
         {2, 0, 0}},
        {"parent scale",
         [&] { p->transform().SetLocalScale(p->transform().localScale().WithX(3)); },
         {6, 0, 0}},
        {"grandparent move",
         [&] { g->transform().SetLocalPosition(g->transform().localPosition().WithY(5)); },
         {6, 5, 0}},
        {"grandparent turn",
         [&] { g->transform().SetLocalEulerAngles(g->transform().localEulerAngles().WithZ(90)); },
         {0, 11, 0}},
        {"child moves under the kept turn",
         [&] { c->transform().SetLocalPosition(c->transform().localPosition().WithX(3)); },
         {0, 14, 0}},
        {"grandparent turns the other way, child back",
         [&] {
             // Two levels change with no read between them. The child's 2 times 3 is 6, turned by
             // -90 degrees it is (0, -6), and with the move of 5 that gives -1.
             g->transform().SetLocalEulerAngles(g->transform().localEulerAngles().WithZ(-90));
             c->transform().SetLocalPosition(c->transform().localPosition().WithX(2));
         },
         {0, -1, 0}},
        {"signed zero",
         [&] {
             // Minus zero has to act as no turn at all, which brings back (6, 5) from the earlier
             // move.
             g->transform().SetLocalEulerAngles(g->transform().localEulerAngles().WithZ(-0.0f));
         },
         {6, 5, 0}},
        {"new parent", [&] { p->SetParent(other); }, {6, 10, 0}},
        {"nothing moved, read twice", [] {}, {6, 10, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Vec3 before = c->transform().position();  // fills the cache before the change
        (void)before;
        k.change();
        // The first read has to notice the change; the second, with nothing changed since, must
        // give the same answer from the kept frame.
        for (int read = 0; read < 2; ++read) {
            // The local origin maps to the child's world position, so this checks the whole frame
            // and not just position().
            Vec3 w = c->transform().TransformPoint({0, 0, 0});
            EXPECT_NEAR(w.x, k.expected.x, 1e-4);
            EXPECT_NEAR(w.y, k.expected.y, 1e-4);
        }
    }
}

// B is inactive when Quit is called and still has to hear of it, unlike the update callbacks,
// which skip inactive objects.
TEST_F(Lifecycle, QuitReachesEveryLiveComponentBeforeTheEngineStops) {
    AddProbe(Make("a"), j, "A");
    auto* off = Make("off");
    AddProbe(off, j, "B");
    off->SetActive(false);
    Frames(1);
    eng->Quit();
    Frames(1);
    EXPECT_TRUE(eng->stopped());
    EXPECT_EQ(j.Count("A:Quit"), 1);
    EXPECT_EQ(j.Count("B:Quit"), 1);
    // Taken after the engine has stopped, so the three further frames must add nothing to it.
    int updates = j.Count("A:Update");
    Frames(3);
    EXPECT_EQ(j.Count("A:Update"), updates);
}

// The long step of 5 seconds is cut to a third of a second, which holds 20 steps of 1/60: 60 + 20
// = 80. The two steps of 1/120 are each too short for a fixed step, but the time left over is
// kept, so together they make one more: 81.
TEST_F(Lifecycle, FrameTimeIsClampedAndFixedStepsFollowElapsedTime) {
    struct Steps : Service {
        explicit Steps(Engine&) {}
        int n = 0;
        void FixedStep(float) override { ++n; }
    };
    auto& s = eng->GetService<Steps>();
    eng->StepFrames(60);
    EXPECT_EQ(s.n, 60) << "one fixed step per frame at 60 frames per second";
    eng->Step(5.0f);
    EXPECT_FLOAT_EQ(eng->deltaTime(), 1.0f / 3.0f);
    EXPECT_EQ(s.n, 80);
    eng->Step(1.0f / 120);
    eng->Step(1.0f / 120);
    EXPECT_EQ(s.n, 81);
}

namespace {
std::vector<std::string> g_hookLog;
// Nothing creates this in advance; it comes into being when FirstService first asks for it.
struct LateService : Service {
    explicit LateService(Engine&) {}
    void AfterRoutines() override { g_hookLog.push_back("late tweens"); }
};
struct FirstService : Service {
    explicit FirstService(Engine& e) : eng(e) {}
    Engine& eng;
    int calls = 0;
    void AfterRoutines() override {
        g_hookLog.push_back("first tweens");
        // Adds a service while the engine is going through its services, so that walk has to cope
        // with the list growing under it. Later calls skip this.
        if (calls++ == 0) eng.GetService<LateService>();  // made during the walk
    }
    void Render() override { g_hookLog.push_back("first render"); }
};
}  // namespace

TEST_F(Lifecycle, ServiceHooksRunInCreationOrderAndAServiceMadeDuringAHookJoinsIt) {
    // The log is a global and outlives a test, so lines from an earlier run would spoil the
    // comparison.
    g_hookLog.clear();
    eng->GetService<FirstService>();
    Frames(2);
    // "late tweens" is already there in the first frame, right after the hook that made the
    // service.
    EXPECT_EQ(g_hookLog, (Lines{"first tweens", "late tweens", "first render", "first tweens",
                                "late tweens", "first render"}));
}

TEST_F(Lifecycle, DestructionKeepsTheOrderOfWhatStays) {
    // Few destroyed among many, then many: both ways leave the same lists in creation order.
    std::vector<GameObject*> made;
    for (int i = 0; i < 64; ++i) {
        made.push_back(Make("o" + std::to_string(i)));
        AddProbe(made.back(), j, "P" + std::to_string(i));
    }
    Frames(1);
    Destroy(made[40]);
    Destroy(made[3]);
    // The object is only marked so far, so its probe can still be looked up and marked a second
    // time.
    Destroy(made[3]->GetComponent<Probe>());   // already going with its object
    Destroy(made[10]->GetComponent<Probe>());  // the object stays
    Frames(1);
    // The names of the objects left, in the engine's order, and those of the ones that should be.
    auto left = [this] {
        Lines names;
        for (const auto& o : eng->objects()) names.push_back(o->name);
        return names;
    };
    auto madeExcept = [](auto gone) {
        Lines names;
        for (int i = 0; i < 64; ++i)
            if (!gone(i)) names.push_back("o" + std::to_string(i));
        return names;
    };
    // 64 less o3 and o40. Destroying the probe of o10 takes no object away.
    EXPECT_EQ(eng->objects().size(), 62u);
    EXPECT_EQ(left(), madeExcept([](int i) { return i == 3 || i == 40; }));
    EXPECT_EQ(made[10]->components().size(), 0u);
    j.lines.clear();
    for (int i = 0; i < 64; i += 2)
        if (i != 40 && i != 10) Destroy(made[static_cast<std::size_t>(i)]);
    Frames(1);
    EXPECT_EQ(eng->objects().size(), 32u);
    EXPECT_EQ(left(), madeExcept([](int i) { return i == 3 || (i % 2 == 0 && i != 10); }));
    EXPECT_EQ(eng->Find("o12"), nullptr);
    EXPECT_NE(eng->Find("o13"), nullptr);
    EXPECT_EQ(j.Count("P13:Update"), 1);
    EXPECT_EQ(j.Count("P12:OnDestroy"), 1);
    // o10 is still there but lost its probe in the first round, so nothing logs for it.
    EXPECT_EQ(j.Count("P10:Update"), 0);
}

TEST_F(Lifecycle, ObjectsMadeInPlaceOfFreedOnesAreNewToWeakReferences) {
    // Freed objects and components leave their blocks for the next of their size, so a new
    // object often sits where an old one was: references to the old one must still read dead.
    std::vector<Weak<GameObject>> oldObjects;
    std::vector<Weak<Probe>> oldProbes;
    std::vector<const void*> oldAddresses;
    for (int round = 0; round < 3; ++round) {
        std::vector<GameObject*> made;
        for (int i = 0; i < 8; ++i) {
            made.push_back(Make("o" + std::to_string(i)));
            Probe* p = AddProbe(made.back(), j, "P" + std::to_string(i));
            // Holds for objects of this round, which are alive and distinct, and for dead ones of
            // earlier rounds, whose reference must not resolve to a newcomer at the same address.
            for (const Weak<GameObject>& w : oldObjects) EXPECT_NE(w.get(), made.back());
            for (const Weak<Probe>& w : oldProbes) EXPECT_NE(w.get(), p);
            oldObjects.emplace_back(made.back());
            oldProbes.emplace_back(p);
            oldAddresses.push_back(made.back());
        }
        Frames(1);
        for (GameObject* o : made) Destroy(o);
        Frames(1);
        for (const Weak<GameObject>& w : oldObjects) EXPECT_FALSE(w.alive());
        for (const Weak<Probe>& w : oldProbes) EXPECT_FALSE(w.alive());
    }
    // The ids repeat in each round, so one destruction per round makes three.
    EXPECT_EQ(j.Count("P0:OnDestroy"), 3);
}
