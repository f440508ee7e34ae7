/*
 * Checks the camera's letterboxing and its conversions between screen pixels and world units. Each
 * case fits a new camera to a window size, compares the viewport with hand-worked numbers, then
 * converts known points of the view and sends others to the world and back.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "engine/render/Camera.h"

using namespace engine;

class Cameras : public TestWorld {};

TEST_F(Cameras, ScreenAndWorldRoundTripThroughALetterboxedViewport) {
    struct Case {
        const char* name;
        float w, h;
        Rect viewport;  // expected letterbox of a 9:16 view
    };
    // For 1920 x 1080 the view is 1080 * 9 / 16 = 607.5 wide, leaving (1920 - 607.5) / 2 = 656.25
    // on each side.
    const Case cases[] = {
        {"wide window: bars left and right", 1920, 1080, {656.25f, 0, 607.5f, 1080}},
        {"tall window: bars above and below", 1080, 2400, {0, 240, 1080, 1920}},
        {"exact fit", 540, 960, {0, 0, 540, 960}},
    };
    for (const Case& c : cases) {
        auto* o = Make("camera");
        // Off the origin, so a conversion that ignored the camera's position would fail. The
        // view's top-left corner is (2 - 2.8125, -1 + 5) = (-0.8125, 4).
        o->transform().SetLocalPosition({2, -1, -10});
        auto* cam = o->AddComponent<Camera>();
        cam->FitScreen(c.w, c.h, 9.0f / 16);
        const Rect& vp = cam->viewport();
        EXPECT_FLOAT_EQ(vp.x, c.viewport.x) << c.name;
        EXPECT_FLOAT_EQ(vp.y, c.viewport.y) << c.name;
        EXPECT_FLOAT_EQ(vp.width, c.viewport.width) << c.name;
        EXPECT_FLOAT_EQ(vp.height, c.viewport.height) << c.name;

        // Screen y grows downwards: the viewport's top-left corner is the view's top-left.
        const float halfW = 5 * 9.0f / 16;
        Vec3 topLeft = cam->ScreenToWorldPoint({vp.x, vp.y, 0});
        EXPECT_NEAR(topLeft.x, 2 - halfW, 1e-4) << c.name;
        EXPECT_NEAR(topLeft.y, -1 + 5, 1e-4) << c.name;
        Vec3 centre = cam->ScreenToWorldPoint({vp.x + vp.width / 2, vp.y + vp.height / 2, 0});
        EXPECT_NEAR(centre.x, 2, 1e-4) << c.name;
        EXPECT_NEAR(centre.y, -1, 1e-4) << c.name;
        Vec3 bottomRight = cam->ScreenToWorldPoint({vp.x + vp.width, vp.y + vp.height, 0});
        EXPECT_NEAR(bottomRight.x, 2 + halfW, 1e-4) << c.name;
        EXPECT_NEAR(bottomRight.y, -1 - 5, 1e-4) << c.name;

        // Any point, in the bars too, comes back where it started.
        for (Vec2 s :
             {Vec2{0, 0}, Vec2{c.w, c.h}, Vec2{c.w * 0.3f, c.h * 0.8f}, Vec2{1, c.h - 1}}) {
            Vec3 back = cam->WorldToScreenPoint(cam->ScreenToWorldPoint({s.x, s.y, 0}));
            EXPECT_NEAR(back.x, s.x, 1e-2) << c.name;
            EXPECT_NEAR(back.y, s.y, 1e-2) << c.name;
            EXPECT_EQ(cam->InViewport(s), vp.Contains(s)) << c.name;
        }
        // Removes this case's camera before the next one is made.
        Destroy(o);
        Frames(1);
    }
}
