/*
 * Checks which colliders touch and what their objects are told about it. The tests with recorders
 * place named objects, move, hide or destroy them, run fixed steps and compare the journal lines
 * those steps wrote. All recorders of a test write to the fixture's one journal, so the order of
 * lines across objects is checked too, and Take empties it so that each comparison covers only
 * what came since the last. A change to the scene shows in the journal only once a step has run.
 * The first test checks the overlap rule on bare shapes, which the layout test later uses for its
 * expected count.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/TriggerContact.h"

using namespace engine;

namespace {
using Lines = std::vector<std::string>;
constexpr int kTouchLayer = 9;

// Writes "object:Kind:other:layer" for every contact its object receives.
struct Recorder : Component {
    // Must be set before the first contact arrives: Log writes through it without a check.
    Journal* j = nullptr;
    // Runs after the line is written and the contact is checked, so a callback that destroys
    // things cannot lose the entry that led to it.
    std::function<void(const char* kind, const TriggerContact&)> also;
    void Log(const char* kind, const TriggerContact& c) {
        // A contact whose other object has been freed has no gameObject, so its name becomes "-",
        // but the layer is still known: a goal whose finger was destroyed logs "a:Exit:-:9".
        j->Add(gameObject().name + ":" + kind + ":" + (c.gameObject ? c.gameObject->name : "-") +
               ":" + std::to_string(c.layer));
        // The object and its collider go missing together; a contact with just one of them would
        // be half dead.
        EXPECT_EQ(c.gameObject != nullptr, c.collider != nullptr);
        if (c.collider) {
            EXPECT_EQ(&c.collider->gameObject(), c.gameObject);
        }
        auto fn = also;  // the callback may free this recorder
        if (fn) fn(kind, c);
    }
    void OnTriggerEnter2D(const TriggerContact& c) override { Log("Enter", c); }
    void OnTriggerStay2D(const TriggerContact& c) override { Log("Stay", c); }
    void OnTriggerExit2D(const TriggerContact& c) override { Log("Exit", c); }
};
}  // namespace

class Triggers : public TestWorld {
protected:
    // Builds the object in a fixed order: layer and position first, then the recorder with its
    // journal, and the collider last, so no contact can find a recorder that has nowhere to write.
    template <class C>
    C* Place(const std::string& name, Vec2 at, int layer) {
        auto* o = Make(name);
        o->layer = layer;
        o->transform().SetLocalPosition({at.x, at.y, 0});
        auto* r = o->AddComponent<Recorder>();
        r->j = &j;
        return o->AddComponent<C>();
    }
    BoxCollider2D* Goal(const std::string& name, Vec2 at, Vec2 size = {1, 1}) {
        auto* b = Place<BoxCollider2D>(name, at, 0);
        // The size is the full edge length, so the default goal reaches 0.5 to each side of its
        // centre.
        b->size = size;
        return b;
    }
    // The finger point: a small circle on the touch layer.
    CircleCollider2D* Finger(Vec2 at) {
        auto* c = Place<CircleCollider2D>("finger", at, kTouchLayer);
        c->radius = 0.1f;
        // MoveFinger and the tests act on the finger made last. Once that object is destroyed the
        // pointer is stale until Finger is called again.
        finger = &c->gameObject();
        return c;
    }
    void MoveFinger(Vec2 to) { finger->transform().SetLocalPosition({to.x, to.y, 0}); }
    Lines Take() {
        Lines l;
        l.swap(j.lines);
        return l;
    }
    GameObject* finger = nullptr;
};

// Touching edges do not count, so every limit here is strict. The circle beside the box reaches
// back to x 0.9, inside the side at 1. The one off the corner is 0.57 from the corner (1, 1), more
// than its radius of 0.5, although the bounding boxes cross.
TEST(Shape2D, OverlapNeedsAreaInCommon) {
    using K = Shape2D::Kind;
    struct Case {
        const char* name;
        Shape2D a, b;
        bool overlap;
    };
    const Case cases[] = {
        {"boxes crossing", {K::Box, {0, 0}, {1, 1}}, {K::Box, {1.5f, 1.5f}, {1, 1}}, true},
        {"boxes sharing an edge", {K::Box, {0, 0}, {1, 1}}, {K::Box, {2, 0}, {1, 1}}, false},
        {"boxes apart in y only", {K::Box, {0, 0}, {1, 1}}, {K::Box, {0, 3}, {1, 1}}, false},
        {"circles", {K::Circle, {0, 0}, {1, 1}}, {K::Circle, {1.9f, 0}, {1, 1}}, true},
        {"circles touching", {K::Circle, {0, 0}, {1, 1}}, {K::Circle, {2, 0}, {1, 1}}, false},
        {"circle on a box side",
         {K::Box, {0, 0}, {1, 1}},
         {K::Circle, {1.4f, 0}, {.5f, .5f}},
         true},
        // Inside both bounding boxes, outside the circle.
        {"circle off a box corner",
         {K::Box, {0, 0}, {1, 1}},
         {K::Circle, {1.4f, 1.4f}, {.5f, .5f}},
         false},
        {"circle inside a box", {K::Circle, {0, 0}, {.1f, .1f}}, {K::Box, {0, 0}, {5, 5}}, true},
    };
    for (const Case& c : cases) {
        // Asked both ways round, since the answer must not depend on which shape comes first,
        // above all for a box against a circle.
        EXPECT_EQ(Overlap(c.a, c.b), c.overlap) << c.name;
        EXPECT_EQ(Overlap(c.b, c.a), c.overlap) << c.name << " (swapped)";
    }
}

TEST_F(Triggers, ShapesFollowWorldPositionOffsetAndScale) {
    auto* parent = Make("parent");
    parent->transform().SetLocalPosition({10, 0, 0});
    parent->transform().SetLocalScale({-2, 3, 1});  // a mirrored parent still has a size
    auto* child = Make("child", parent);
    child->transform().SetLocalPosition({1, 1, 0});
    auto* box = child->AddComponent<BoxCollider2D>();
    box->offset = {0.5f, 0};
    box->size = {1, 2};
    auto* circle = child->AddComponent<CircleCollider2D>();
    circle->radius = 0.5f;

    Shape2D b = box->WorldShape();
    // The offset is added in the child's own space and then scaled by the parent: (1 + 0.5) * -2 +
    // 10 = 7.
    EXPECT_FLOAT_EQ(b.center.x, 10 - 2 * 1.5f);
    EXPECT_FLOAT_EQ(b.center.y, 3);
    // Half of size times the absolute scale: 1 * 2 / 2 = 1 across and 2 * 3 / 2 = 3 up. A half
    // size that kept the minus sign would spoil the overlap test.
    EXPECT_FLOAT_EQ(b.half.x, 1);
    EXPECT_FLOAT_EQ(b.half.y, 3);
    Shape2D c = circle->WorldShape();
    // The circle has no offset, so it sits at 10 - 2 * 1 = 8. Its radius is 0.5 * 3, as 3 is the
    // larger of the two scales without their signs.
    EXPECT_FLOAT_EQ(c.center.x, 8);
    EXPECT_FLOAT_EQ(c.half.x, 1.5f) << "the larger axis scales the radius";
}

TEST_F(Triggers, EnterStayAndExitReachEveryComponentOfBothObjects) {
    auto* goal = Goal("goal", {0, 0});
    // A second recorder on the same object: each contact now gives two goal lines and one finger
    // line.
    auto* second = goal->gameObject().AddComponent<Recorder>();
    second->j = &j;
    Finger({5, 0});
    Frames(1);
    EXPECT_TRUE(Take().empty());

    MoveFinger({0.3f, 0});  // the contact comes at the next fixed step
    EXPECT_TRUE(Take().empty());
    Frames(1);
    // Within a pair the object made first hears first, with all its components, before the other
    // object hears anything.
    EXPECT_EQ(Take(), (Lines{"goal:Enter:finger:9", "goal:Enter:finger:9", "finger:Enter:goal:0"}));
    // Two steps, so the whole set of Stay lines comes twice. The step that brought the Enter gave
    // no Stay of its own.
    Frames(2);
    EXPECT_EQ(Take(), (Lines{"goal:Stay:finger:9", "goal:Stay:finger:9", "finger:Stay:goal:0",
                             "goal:Stay:finger:9", "goal:Stay:finger:9", "finger:Stay:goal:0"}));
    second->SetEnabled(false);  // a disabled component hears nothing
    MoveFinger({5, 0});
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"goal:Exit:finger:9", "finger:Exit:goal:0"}));
    Frames(1);
    EXPECT_TRUE(Take().empty());
}

TEST_F(Triggers, ASwipeAcrossTwoGoalsInOneStepExitsBeforeItEnters) {
    Goal("a", {0, 0});
    // Goal a ends at x 0.5 and b begins at 0.7. The finger jumps from inside a to inside b with no
    // step in the gap between, so one step has to report both changes.
    Goal("b", {1.2f, 0});
    Finger({-0.3f, 0});
    Frames(1);
    Take();
    MoveFinger({1.1f, 0});
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"a:Exit:finger:9", "finger:Exit:a:0", "b:Enter:finger:9",
                             "finger:Enter:b:0"}));
}

// In each case the finger hears the Exit, but the goal hears it only if its object is still
// active. The second step after leaving must stay silent, so the Exit is sent once, and coming
// back gives an Enter and not a Stay.
TEST_F(Triggers, LeavingTheWorldExitsAndComingBackEntersAtTheNextStep) {
    struct Case {
        const char* name;
        std::function<void(GameObject*goal, Collider2D*box)> leave, back;
        Lines onLeave;  // at the step after leaving
        Lines onBack;   // at the step after coming back
    };
    const Case cases[] = {
        {"object hidden",
         [](GameObject* g, Collider2D*) { g->SetActive(false); },
         [](GameObject* g, Collider2D*) { g->SetActive(true); },
         {"finger:Exit:goal:0"},
         {"goal:Enter:finger:9", "finger:Enter:goal:0"}},
        {"parent hidden",
         [](GameObject* g, Collider2D*) { g->parent()->SetActive(false); },
         [](GameObject* g, Collider2D*) { g->parent()->SetActive(true); },
         {"finger:Exit:goal:0"},
         {"goal:Enter:finger:9", "finger:Enter:goal:0"}},
        {"collider disabled: its object still hears",
         [](GameObject*, Collider2D* b) { b->SetEnabled(false); },
         [](GameObject*, Collider2D* b) { b->SetEnabled(true); },
         {"goal:Exit:finger:9", "finger:Exit:goal:0"},
         {"goal:Enter:finger:9", "finger:Enter:goal:0"}},
    };
    for (const Case& c : cases) {
        auto* holder = Make("holder");
        auto* box = Goal("goal", {0, 0});
        // The holder exists for the case that hides the parent; the others run under it too, so
        // all start alike.
        box->gameObject().SetParent(holder);
        Finger({0, 0});
        // The first step gives the Enter and the second a Stay; both are dropped so that only the
        // effects of leaving are compared.
        Frames(2);
        Take();
        c.leave(&box->gameObject(), box);
        Frames(1);
        EXPECT_EQ(Take(), c.onLeave) << c.name;
        Frames(1);
        EXPECT_TRUE(Take().empty()) << c.name;
        c.back(&box->gameObject(), box);
        Frames(1);
        EXPECT_EQ(Take(), c.onBack) << c.name;
        // The goal goes with its holder. The frame after lets the destruction finish, and the last
        // Take drops what it logged, so the next case starts with an empty world and journal.
        Destroy(holder);
        Destroy(finger);
        Frames(1);
        Take();
    }
}

TEST_F(Triggers, HiddenAndShownBetweenTwoStepsCountsAsANewTouch) {
    Goal("goal", {0, 0});
    Finger({0, 0});
    Frames(2);
    Take();
    // At 120 frames a second only every other frame has a fixed step.
    finger->SetActive(false);
    // Half a fixed step: no step runs, so the finger is hidden and shown again before physics
    // looks. The second half completes the step, where the shapes overlap just as before, yet the
    // answer must be Exit and Enter, not Stay.
    eng->StepFrames(1, 1.0f / 120);
    EXPECT_TRUE(Take().empty());
    finger->SetActive(true);
    eng->StepFrames(1, 1.0f / 120);
    EXPECT_EQ(Take(), (Lines{"goal:Exit:finger:9", "finger:Exit:goal:0", "goal:Enter:finger:9",
                             "finger:Enter:goal:0"}));
}

TEST_F(Triggers, LayersThatIgnoreEachOtherNeverTouch) {
    auto& physics = eng->GetService<Physics2D>();
    Goal("goal", {0, 0});
    Finger({0, 0});
    // Lies on both the goal and the finger, so any contact it made would show in the journal.
    Place<BoxCollider2D>("stray", {0, 0}, 40);  // no such layer
    // Two overlapping colliders on one object, far from the rest: they would raise the overlap
    // count below to 2 if they counted as a pair.
    auto* twins = Place<BoxCollider2D>("twins", {20, 0}, 5);
    twins->gameObject().AddComponent<CircleCollider2D>();
    physics.IgnoreLayerCollision(kTouchLayer, 0);
    // Set as (9, 0) and read as (0, 9): the order of the two layers does not matter.
    EXPECT_TRUE(physics.GetIgnoreLayerCollision(0, kTouchLayer));
    Frames(2);
    EXPECT_TRUE(Take().empty());

    physics.IgnoreLayerCollision(0, kTouchLayer, false);
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"goal:Enter:finger:9", "finger:Enter:goal:0"}));
    EXPECT_EQ(physics.overlapCount(), 1u) << "nor do two colliders of one object";
    finger->layer = 3;  // a layer change shows in the contact
    // Ignoring layer 0 against itself must leave the pair of 0 and 3 alone, so the contact goes
    // on.
    physics.IgnoreLayerCollision(0, 0);
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"goal:Stay:finger:3", "finger:Stay:goal:0"}));
    // The shapes still overlap; ignoring their layers is enough to end a running contact with an
    // Exit.
    physics.IgnoreLayerCollision(3, 0);
    Frames(1);
    EXPECT_EQ(Take(), (Lines{"goal:Exit:finger:3", "finger:Exit:goal:0"}));
}

// The finger lands on x 0.5, the edge shared by a and b, so one step has two contacts to deliver
// and the callback runs in the middle of them. A destroyed object still stands as the other side
// until the step is over, and its later Exit comes without an object. A collider added in a
// callback is met at the next step, whose new Enter lines come before the Stay lines.
TEST_F(Triggers, CallbacksMayDestroyWhatTheyTouch) {
    eng->RegisterScene("Empty", [](Engine&) {});
    enum class Act { DestroyOther, DestroySelf, FreeEverything, AddCollider };
    struct Case {
        const char* name;
        Act act;
        Lines step;  // the step of the enter
        Lines next;  // the step after it
    };
    const Case cases[] = {
        {"destroy the other",
         Act::DestroyOther,
         {"a:Enter:finger:9", "b:Enter:finger:9"},  // a destroyed component hears nothing
         {"a:Exit:-:9", "b:Exit:-:9"}},
        {"destroy itself",
         Act::DestroySelf,
         {"a:Enter:finger:9", "finger:Enter:a:0", "b:Enter:finger:9", "finger:Enter:b:0"},
         {"finger:Exit:-:0", "b:Stay:finger:9", "finger:Stay:b:0"}},
        {"free everything at once", Act::FreeEverything, {"a:Enter:finger:9"}, {}},
        {"add a collider",
         Act::AddCollider,
         {"a:Enter:finger:9", "finger:Enter:a:0", "b:Enter:finger:9", "finger:Enter:b:0"},
         {"a:Enter:extra:0", "b:Enter:extra:0", "finger:Enter:extra:0", "a:Stay:finger:9",
          "finger:Stay:a:0", "b:Stay:finger:9", "finger:Stay:b:0"}},
    };
    for (const Case& c : cases) {
        auto* a = Goal("a", {0, 0});
        Goal("b", {1, 0});  // the goals share an edge: they do not touch each other
        Finger({5, 0});
        Frames(1);
        a->gameObject().GetComponent<Recorder>()->also = [&, a](const char* kind,
                                                                const TriggerContact& t) {
            // The kind is tested first because an Exit may carry no gameObject to take a name
            // from. The name test keeps the contact with "extra" from adding yet another collider.
            if (std::string(kind) != "Enter" || t.gameObject->name != "finger") return;
            switch (c.act) {
                case Act::DestroyOther:
                    Destroy(t.gameObject);
                    break;
                case Act::DestroySelf:
                    Destroy(&a->gameObject());
                    break;
                case Act::FreeEverything:
                    // Frees the recorder whose callback is running, so nothing of it may be used
                    // after this call.
                    eng->LoadSceneImmediate("Empty");
                    break;
                case Act::AddCollider: {
                    auto* extra = Make("extra");
                    // At the origin with radius 3 it covers a, b and the finger. It has no
                    // recorder, so only the others write lines about it.
                    extra->AddComponent<CircleCollider2D>()->radius = 3;
                    break;
                }
            }
        };
        MoveFinger({0.5f, 0});
        Frames(1);
        EXPECT_EQ(Take(), c.step) << c.name;
        Frames(1);
        EXPECT_EQ(Take(), c.next) << c.name;
        eng->LoadSceneImmediate("Empty");
        Take();
    }
}

// The expected count comes from the same Overlap function, so this tests how pairs are found and
// kept, not the shape rule itself.
TEST_F(Triggers, EveryLayoutFindsExactlyThePairsThatOverlap) {
    // Each layout against a test of every pair: a grid with touching edges, a column, a heap
    // on one spot, a seeded scatter of mixed sizes and shapes with a few very large ones.
    struct Layout {
        const char* name;
        std::function<void(int i, Vec2& at, Vec2& size, bool& circle)> place;
    };
    // The fixed seed makes the scatter the same on every run.
    Random rng(7);
    const Layout layouts[] = {
        {"grid, edges touching",
         [](int i, Vec2& at, Vec2& size, bool&) {
             // Columns 0, 3, 6 and 9 are 1.5 wide and reach into their neighbours (0.75 + 0.5 >
             // 1); all other neighbours are 1 apart with halves of 0.5 and only share an edge.
             at = {static_cast<float>(i % 12), static_cast<float>(i / 12)};
             size = {i % 3 ? 1.0f : 1.5f, 1};
         }},
        {"column",
         [](int i, Vec2& at, Vec2&, bool& circle) {
             // At 0.4 apart each shape overlaps the next two on either side (0.8 < 1) but not the
             // third (1.2).
             at = {0, 0.4f * i};
             circle = i % 2;
         }},
        {"heap",
         [](int i, Vec2& at, Vec2&, bool& circle) {
             // All centres lie within 0.02, so every pair overlaps: 150 * 149 / 2 = 11175.
             at = {0.01f * (i % 3), 0};
             circle = i % 4 == 0;
         }},
        {"scatter",
         [&rng](int i, Vec2& at, Vec2& size, bool& circle) {
             at = {rng.Range(-20.0f, 20.0f), rng.Range(-20.0f, 20.0f)};
             // Shapes 0, 40, 80 and 120 are the very large ones.
             float s = i % 40 == 0 ? rng.Range(10.0f, 30.0f) : rng.Range(0.05f, 3.0f);
             size = {s, i % 5 ? s : 0.3f * s};
             circle = i % 3 == 0;
         }},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        std::vector<Collider2D*> all;
        for (int i = 0; i < 150; ++i) {
            // Set anew for every shape, since a layout writes only what it wants to differ from a
            // 1 x 1 box.
            Vec2 at, size{1, 1};
            bool circle = false;
            layout.place(i, at, size, circle);
            auto* o = Make("c" + std::to_string(i));
            o->transform().SetLocalPosition({at.x, at.y, 0});
            o->AddComponent<Recorder>()->j = &j;
            if (circle) {
                auto* c = o->AddComponent<CircleCollider2D>();
                c->radius = size.x / 2;
                all.push_back(c);
            } else {
                auto* b = o->AddComponent<BoxCollider2D>();
                b->size = size;
                all.push_back(b);
            }
        }
        std::size_t expected = 0;
        for (std::size_t a = 0; a < all.size(); ++a)
            for (std::size_t b = a + 1; b < all.size(); ++b)
                expected += Overlap(all[a]->WorldShape(), all[b]->WorldShape());
        auto& physics = eng->GetService<Physics2D>();
        // Called directly, so exactly one step runs and no frame work comes between it and the
        // count.
        physics.FixedStep(1.0f / 60);
        EXPECT_GT(expected, 0u);
        EXPECT_EQ(physics.overlapCount(), expected);
        // Nothing moved: the next step keeps every pair, none ends, none begins.
        j.lines.clear();
        physics.FixedStep(1.0f / 60);
        EXPECT_EQ(physics.overlapCount(), expected);
        auto count = [&](const char* kind) {
            return std::count_if(j.lines.begin(), j.lines.end(), [&](const std::string& l) {
                return l.find(std::string(":") + kind + ":") != std::string::npos;
            });
        };
        // Every pair tells both its objects, and each has one recorder.
        EXPECT_EQ(count("Stay"), static_cast<long>(2 * expected));
        EXPECT_EQ(count("Enter") + count("Exit"), 0);
        for (Collider2D* c : all) Destroy(&c->gameObject());
        Frames(1);
    }
}

TEST_F(Triggers, GoalsSwitchedOnInAnyOrderAreAllMetInTheOrderTheyCame) {
    // The actions' goals go on and off every turn, not in the order they were made.
    BoxCollider2D* goals[] = {Goal("a", {0, 0}), Goal("b", {0, 0}), Goal("c", {0, 0})};
    Finger({0, 0});
    for (auto* g : goals) g->gameObject().SetActive(false);
    Frames(1);
    Take();
    goals[2]->gameObject().SetActive(true);
    goals[0]->SetEnabled(false);  // off twice over: object and collider
    goals[0]->gameObject().SetActive(true);
    goals[1]->gameObject().SetActive(true);
    goals[0]->SetEnabled(true);
    // Switching on what is already on must not enter the collider twice, which would double its
    // lines.
    goals[2]->SetEnabled(true);  // already on
    Frames(1);
    // All four shapes lie on one spot, which makes 6 pairs and 12 lines. They follow the order of
    // creation, a, b, c, finger, although c was switched on first and a last.
    EXPECT_EQ(Take(),
              (Lines{"a:Enter:b:0", "b:Enter:a:0", "a:Enter:c:0", "c:Enter:a:0", "a:Enter:finger:9",
                     "finger:Enter:a:0", "b:Enter:c:0", "c:Enter:b:0", "b:Enter:finger:9",
                     "finger:Enter:b:0", "c:Enter:finger:9", "finger:Enter:c:0"}));
    goals[1]->gameObject().SetActive(false);
    Frames(1);
    // Exits come before Stays, and b, being hidden, hears none of its own three.
    EXPECT_EQ(Take(),
              (Lines{"a:Exit:b:0", "c:Exit:b:0", "finger:Exit:b:0", "a:Stay:c:0", "c:Stay:a:0",
                     "a:Stay:finger:9", "finger:Stay:a:0", "c:Stay:finger:9", "finger:Stay:c:0"}));
}
