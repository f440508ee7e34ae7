/*
 * Checks that a canvas keeps following its camera, its parent and its own settings after it has
 * come to rest. The fixture lets one canvas settle; the test then applies one change after
 * another, runs a frame and compares the canvas with a new one synced on the spot. The new canvas
 * serves as the expected value, so no coordinates are written down here. Both hang under the
 * current holder, which has to be kept up to date when the followed canvas changes parent.
 */
#include <functional>

#include "UIFixture.h"

using engine::Camera;
using engine::Canvas;
using engine::GameObject;
using engine::Vec3;

namespace {

// A canvas inside a holder object, left to settle over a few frames, then something it follows
// changes. After the next frame it must sit exactly where a canvas made fresh at that moment
// sits.
struct CanvasFollowTest : UIFixture {
    CanvasFollowTest() {
        camera = eng->Find("Main Camera")->GetComponent<Camera>();
        holder = Make("Holder");
        holder->transform().SetLocalPosition({1, 2, 0});
        followed = Make("Followed", holder)->AddComponent<Canvas>();
        Frames(3);
    }

    void ExpectPlacedLikeAFreshCanvas(const char* what) {
        SCOPED_TRACE(what);
        // Made under the same holder, so that the parent's place, scale and turn act on both
        // alike. The viewport setting belongs to each canvas and must be copied before Sync.
        auto* fresh = Make("Fresh", holder)->AddComponent<Canvas>();
        fresh->viewportWithoutCamera = followed->viewportWithoutCamera;
        // Places the new canvas at once; waiting for a frame would give the followed one another
        // chance to catch up.
        fresh->Sync(engine::Renderer::Of(*eng).mainCamera());
        const engine::Transform& a = followed->transform();
        const engine::Transform& b = fresh->transform();
        for (auto [x, y] :
             {std::pair{a.position(), b.position()}, std::pair{a.lossyScale(), b.lossyScale()},
              std::pair{a.eulerAngles(), b.eulerAngles()}}) {
            EXPECT_NEAR(x.x, y.x, 1e-5f);
            EXPECT_NEAR(x.y, y.y, 1e-5f);
            EXPECT_NEAR(x.z, y.z, 1e-5f);
        }
        EXPECT_EQ(followed->pixelsPerUnit(), fresh->pixelsPerUnit());
        EXPECT_EQ(followed->viewport().width, fresh->viewport().width);
        EXPECT_EQ(followed->viewport().x, fresh->viewport().x);
        EXPECT_NEAR(followed->screenMap().ox, fresh->screenMap().ox, 1e-3f);
        EXPECT_NEAR(followed->screenMap().oy, fresh->screenMap().oy, 1e-3f);
        EXPECT_NEAR(followed->screenMap().sx, fresh->screenMap().sx, 1e-3f);
        // Switched off so that the canvases made for comparison do not pile up as active ones.
        fresh->gameObject().SetActive(false);
    }

    Camera* camera = nullptr;
    GameObject* holder = nullptr;
    Canvas* followed = nullptr;
};

TEST_F(CanvasFollowTest, EveryChangeItFollowsStillShowsAfterItHasSettled) {
    const Vec3 before = followed->transform().position();
    Frames(2);
    EXPECT_EQ(followed->transform().position(), before) << "nothing changed, nothing moved";

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The cases share one scene and are not undone, so their order counts: the last one, for
    // example, runs with the camera still disabled.
    const Case cases[] = {
        {"the camera moves",
         [&] {
             camera->transform().SetLocalPosition({3, -1, -10});
         }},
        {"the camera zooms", [&] { camera->orthographicSize = 7; }},
        {"the window is resized", [&] { camera->FitScreen(800, 1200, 9.0f / 16.0f); }},
        {"the parent moves",
         [&] {
             holder->transform().SetLocalPosition({-4, 5, 1});
         }},
        {"the parent is scaled and turned",
         [&] {
             holder->transform().SetLocalScale({2, 3, 1});
             holder->transform().SetLocalEulerAngles({0, 0, 30});
         }},
        {"the canvas itself is pushed aside",
         [&] {
             followed->transform().SetLocalPosition({9, 9, 0});
         }},
        {"the canvas is moved to another parent",
         [&] {
             GameObject* other = Make("Other");
             other->transform().SetLocalPosition({6, 0, 0});
             followed->gameObject().SetParent(other);
             // Later comparisons must be made under the new parent, or the two canvases would be
             // placed against different ones.
             holder = other;
         }},
        {"the camera goes away", [&] { camera->SetEnabled(false); }},
        {"the viewport without a camera changes",
         [&] {
             followed->viewportWithoutCamera = {10, 20, 540, 960};
         }},
    };
    for (const Case& c : cases) {
        c.change();
        // One frame must be enough to show the change. The second comparison, two frames later,
        // catches a canvas that moves off again while settling.
        Frames(1);
        ExpectPlacedLikeAFreshCanvas(c.what);
        Frames(2);
        ExpectPlacedLikeAFreshCanvas(c.what);
    }
}

}  // namespace
