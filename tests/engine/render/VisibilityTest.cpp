/*
 * Checks when OnBecameInvisible() is called and what isVisible() answers as sprites leave and
 * re-enter the cameras' views. A probe component beside the sprite counts the calls in the fixture
 * and may react from inside the callback. Frames() must run first for a sprite to be seen, and
 * again after a change for its exit to be told. The backend's recording flag switches between
 * drawing and headless mode, and several tests run both ways to show that they agree.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "RenderFixture.h"

using namespace engine;

namespace {
// Counts before it reacts, because react may destroy or deactivate the probe's own object. The
// calls pointer must be set before the first callback.
struct InvisibleProbe : Component {
    int* calls = nullptr;
    std::function<void(InvisibleProbe&)> react;
    void OnBecameInvisible() override {
        ++*calls;
        if (react) react(*this);
    }
};

struct VisibilityTest : RenderFixture {
    using RenderFixture::Make;
    SpriteRenderer* sprite = nullptr;
    InvisibleProbe* probe = nullptr;
    int calls = 0;
    // Points sprite and probe at the new mark but leaves any earlier mark and the count alone, so
    // callers that repeat it clear those themselves.
    void MakeWatched(Vec3 at) {
        sprite = MakeSprite("mark", at);
        probe = sprite->gameObject().AddComponent<InvisibleProbe>();
        probe->calls = &calls;
    }
    // Drawing follows every renderer; headless only the watched ones: both must tell the same.
    // Each case runs both ways on a fresh mark watched at the origin.
    template <class Case, std::size_t N, class Body>
    void DrawingAndHeadless(const Case (&cases)[N], Body body) {
        // Every case runs once per mode in the same world, so the body must destroy its mark and
        // undo its other changes before it returns. The trace names the case and the mode when a
        // check fails.
        for (bool drawing : {true, false})
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.what) + (drawing ? ", drawing" : ", headless"));
                backend->recording = drawing;
                calls = 0;
                MakeWatched({0, 0, 0});
                body(c);
            }
    }
};
}  // namespace

// Being seen means being seen by any enabled camera, main or not: the mark at x = 9 is outside the
// main view but still counts while the side camera looks at it. Switching off the renderer, the
// object, the sprite or the camera counts as leaving; being destroyed does not.
TEST_F(VisibilityTest, LeavingEveryViewTellsTheObjectOnce) {
    struct Case {
        const char* what;
        std::function<void(VisibilityTest&)> act;
        int expected;
    };
    const Case cases[] = {
        {"stays in view", [](VisibilityTest&) {}, 0},
        {"moved out of view",
         [](VisibilityTest& t) {
             t.sprite->transform().SetLocalPosition(t.sprite->transform().localPosition().WithX(9));
         },
         1},
        {"renderer disabled", [](VisibilityTest& t) { t.sprite->SetEnabled(false); }, 1},
        {"object deactivated", [](VisibilityTest& t) { t.sprite->gameObject().SetActive(false); },
         1},
        {"sprite taken away", [](VisibilityTest& t) { t.sprite->sprite = nullptr; }, 1},
        {"main camera disabled", [](VisibilityTest& t) { t.camera->SetEnabled(false); }, 1},
        {"out of the main view, inside another camera's",
         [](VisibilityTest& t) {
             auto* c = t.Make("side camera")->AddComponent<Camera>();
             c->isMain = false;
             c->transform().SetLocalPosition({9, 0, 0});
             t.sprite->transform().SetLocalPosition(t.sprite->transform().localPosition().WithX(9));
         },
         0},
        {"destroyed while seen", [](VisibilityTest& t) { Destroy(&t.sprite->gameObject()); }, 0},
    };
    DrawingAndHeadless(cases, [this](const Case& c) {
        // Held weakly because one case destroys the mark before the clean-up below.
        Weak<GameObject> watched = &sprite->gameObject();
        Frames(1);
        ASSERT_TRUE(sprite->isVisible());
        c.act(*this);
        // More frames than one, so a call repeated in every frame would push the count past 1.
        Frames(3);
        EXPECT_EQ(calls, c.expected);
        Destroy(watched.get());
        // Find() gives null in the cases without a side camera, so Destroy() has to accept null
        // here.
        Destroy(eng->Find("side camera"));
        // Undoes the case that disabled the main camera; otherwise the next mark would never be
        // seen.
        camera->SetEnabled(true);
        Frames(1);
    });
}

// An exit needs an earlier sighting. The first mark starts outside the view at x = 9, so disabling
// it tells nothing; the second is inside the view but disabled before a frame could see it.
TEST_F(VisibilityTest, NeverSeenRenderersAreNeverTold) {
    MakeWatched({9, 0, 0});
    Frames(3);
    sprite->SetEnabled(false);
    Frames(2);
    EXPECT_EQ(calls, 0);

    auto* hidden = MakeSprite("disabled before its first frame", {0, 0, 0});
    hidden->gameObject().AddComponent<InvisibleProbe>()->calls = &calls;
    hidden->SetEnabled(false);
    Frames(2);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(hidden->isVisible());
}

// Each round shows the mark for one frame and then moves it away, so the total equals the round
// number. The second frame after each move proves that one exit is told only once.
TEST_F(VisibilityTest, EachExitAfterComingBackIsToldAgain) {
    MakeWatched({0, 0, 0});
    for (int exit = 1; exit <= 3; ++exit) {
        sprite->transform().SetLocalPosition(sprite->transform().localPosition().WithX(0));
        Frames(1);
        sprite->transform().SetLocalPosition(sprite->transform().localPosition().WithX(-9));
        Frames(2);
        EXPECT_EQ(calls, exit);
    }
}

// The callback destroys the parent, and with it the mark and the probe, while the renderer is
// still reporting the exit. Moving the root to y = -20 takes the mark well below the view, which
// ends at -5.
TEST_F(VisibilityTest, AMarkMayDestroyItselfWhenItLeaves) {
    auto* root = Make("mark root");
    sprite = MakeSprite("bar", {0, 0, 0}, 0, root);
    probe = sprite->gameObject().AddComponent<InvisibleProbe>();
    probe->calls = &calls;
    probe->react = [](InvisibleProbe& p) { Destroy(p.gameObject().parent()); };
    Frames(1);
    root->transform().SetLocalPosition(root->transform().localPosition().WithY(-20));
    Frames(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(eng->Find("mark root"), nullptr);
}

// The answer needs a rendered frame, a place in the view and an enabled renderer. The last step
// puts the sprite back in view but disables it, so only the disabled state can make the answer
// false.
TEST_F(VisibilityTest, UnwatchedRenderersAnswerAgainstTheLastViews) {
    // Headless, a sprite nobody listens to is left out of the pass but still answers.
    auto* plain = MakeSprite("plain", {0, 0, 0});
    EXPECT_FALSE(plain->isVisible()) << "no frame rendered yet";
    Frames(1);
    EXPECT_TRUE(plain->isVisible());
    plain->transform().SetLocalPosition(plain->transform().localPosition().WithX(9));
    Frames(1);
    EXPECT_FALSE(plain->isVisible());
    plain->transform().SetLocalPosition(plain->transform().localPosition().WithX(0));
    plain->SetEnabled(false);
    Frames(1);
    EXPECT_FALSE(plain->isVisible());
}

TEST_F(VisibilityTest, HeadlessUnwatchedRenderersTurnedBackOnAnswerAtOnce) {
    backend->recording = false;
    auto* plain = MakeSprite("plain", {0, 0, 0});
    plain->SetEnabled(false);
    Frames(2);
    EXPECT_FALSE(plain->isVisible());
    // No frame runs between this and the check, so the answer comes from the sprite's present
    // state and the view of the last frame.
    plain->SetEnabled(true);
    EXPECT_TRUE(plain->isVisible()) << "in the last frame's view, before any new frame";
}

TEST_F(VisibilityTest, HeadlessAListenerAddedLaterIsToldWhenItsRendererLeaves) {
    backend->recording = false;
    auto* plain = MakeSprite("plain", {0, 0, 0});
    Frames(2);
    plain->gameObject().AddComponent<InvisibleProbe>()->calls = &calls;
    // The renderer must be seen once while it is being listened to; moving it before this frame
    // would leave no exit to report.
    Frames(1);
    plain->transform().SetLocalPosition({9, 0, 0});
    Frames(2);
    EXPECT_EQ(calls, 1);

    // Once its only listener has gone, the renderer is no longer followed: a new one counts
    // from what it sees after it comes.
    Destroy(plain->gameObject().GetComponent<InvisibleProbe>());
    // Brought back into view with nobody listening. The new probe then gets a frame of its own
    // before the next exit, which takes the shared count from 1 to 2.
    plain->transform().SetLocalPosition({0, 0, 0});
    Frames(2);
    plain->gameObject().AddComponent<InvisibleProbe>()->calls = &calls;
    Frames(1);
    plain->transform().SetLocalPosition({-9, 0, 0});
    Frames(2);
    EXPECT_EQ(calls, 2);
}

// The mark's own transform is not touched after creation; both exits come from something else
// moving. A visibility result kept from an earlier frame therefore has to be dropped when a parent
// or the camera moves, not only when the sprite does.
TEST_F(VisibilityTest, HeadlessAnUnmovedSpriteIsSeenAsBeforeUntilAParentOrTheCameraMoves) {
    backend->recording = false;
    auto* root = Make("row");
    sprite = MakeSprite("mark", {0, 0, 0}, 0, root);
    sprite->gameObject().AddComponent<InvisibleProbe>()->calls = &calls;
    Frames(3);
    EXPECT_EQ(calls, 0);
    root->transform().SetLocalPosition({0, -20, 0});  // the parent takes the mark out of view
    Frames(2);
    EXPECT_EQ(calls, 1);
    // Back in view for two frames, so that the camera's move below counts as a new exit.
    root->transform().SetLocalPosition({0, 0, 0});
    Frames(2);
    camera->transform().SetLocalPosition({30, 0, 0});  // the view leaves the mark
    Frames(2);
    EXPECT_EQ(calls, 2);
}

TEST_F(VisibilityTest, ARendererSwitchedOffAndOnAgainIsFollowedFromWhereItComesBack) {
    // The falling petals: told on leaving, switched off, moved while off, switched on again
    // somewhere else, and each later exit told once.
    struct Case {
        const char* what;
        std::function<void(VisibilityTest&, bool)> switchOn;
    };
    const Case cases[] = {
        {"object", [](VisibilityTest& t, bool on) { t.sprite->gameObject().SetActive(on); }},
        {"renderer", [](VisibilityTest& t, bool on) { t.sprite->SetEnabled(on); }},
    };
    // Reads sprite at each call, so it moves the mark of the current case, and changes x only.
    auto moveTo = [this](float x) {
        sprite->transform().SetLocalPosition(sprite->transform().localPosition().WithX(x));
    };
    DrawingAndHeadless(cases, [&](const Case& c) {
        // The object switches itself off from inside the callback, while the exit is being
        // reported.
        probe->react = [](InvisibleProbe& p) { p.gameObject().SetActive(false); };
        Frames(1);
        moveTo(9);
        Frames(2);
        EXPECT_EQ(calls, 1) << "left the view and switched itself off";
        // Cleared so that later exits are only counted and no longer switch the object off.
        probe->react = nullptr;
        c.switchOn(*this, false);
        moveTo(0.5f);  // moved while off
        Frames(2);
        c.switchOn(*this, true);
        // In the "renderer" case the object is still inactive from its own reaction, so enabling
        // the renderer alone would not bring it back.
        sprite->gameObject().SetActive(true);
        Frames(1);
        EXPECT_TRUE(sprite->isVisible());
        moveTo(-9);
        Frames(2);
        EXPECT_EQ(calls, 2);
        // Switched on out of view: nothing to tell until it has been seen and leaves.
        c.switchOn(*this, false);
        Frames(1);
        c.switchOn(*this, true);
        Frames(2);
        EXPECT_EQ(calls, 2);
        EXPECT_FALSE(sprite->isVisible());
        moveTo(0);
        Frames(1);
        EXPECT_TRUE(sprite->isVisible());
        // Switching off a mark that has just been seen is an exit of its own, the third after the
        // moves to 9 and -9.
        c.switchOn(*this, false);
        Frames(1);
        EXPECT_EQ(calls, 3) << "switched off while seen";
        Destroy(&sprite->gameObject());
        Frames(1);
    });
}
