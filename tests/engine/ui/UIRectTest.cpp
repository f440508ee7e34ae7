/*
 * Checks how a UI rectangle turns anchors, pivot, size delta and anchored position into a local
 * position and size, and where that lands in the camera's world. The tests build boxes with the
 * fixture's helpers under a 1080 x 1920 canvas; some then change a height, a pivot, an anchor or
 * the camera. Local positions run from the parent's pivot with y up, so the expected numbers can
 * be worked out by hand.
 */
#include <gtest/gtest.h>

#include "UIFixture.h"

using namespace engine;

using UIRectTest = UIFixture;

TEST_F(UIRectTest, AnchoredPositionCountsFromTheAnchorPointInTheParentBox) {
    // In the top-left row the anchor point is (-540, 960), so an offset of (50, -50) gives (-490,
    // 910). Where the anchors are apart, the size delta is added to the span between them: 1080 -
    // 40 = 1040 wide.
    struct Case {
        const char* what;
        Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
        Vec2 local, size;
    };
    // The canvas box runs from (-540, -960) to (540, 960) around its centre.
    const Case cases[] = {
        {"centre", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {100, 50}, {10, 20}, {10, 20}, {100, 50}},
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {100, 50}, {50, -50}, {-490, 910}, {100, 50}},
        {"bottom-right corner",
         {1, 0},
         {1, 0},
         {1, 0},
         {100, 50},
         {-20, 30},
         {520, -930},
         {100, 50}},
        {"stretched, inset", {0, 0}, {1, 1}, {.5f, .5f}, {-40, -40}, {0, 0}, {0, 0}, {1040, 1880}},
        {"top bar", {0, 1}, {1, 1}, {.5f, 1}, {0, 300}, {0, -100}, {0, 860}, {1080, 300}},
    };
    for (const Case& c : cases) {
        auto* o = Box(c.what, nullptr, c.anchorMin, c.anchorMax, c.pivot, c.sizeDelta, c.anchored);
        UIRect& r = *o->GetComponent<UIRect>();
        EXPECT_EQ(o->transform().localPosition().xy(), c.local) << c.what;
        EXPECT_EQ(r.size(), c.size) << c.what;
        EXPECT_EQ(r.anchoredPosition(), c.anchored) << c.what;
    }
}

TEST_F(UIRectTest, ChildrenKeepTheirAnchorsWhenTheParentGrows) {
    // The pivot is on the top edge, so in its own space content runs from y = -height up to 0, and
    // growing moves only its bottom.
    auto* content = Box("content", nullptr, {0, 1}, {1, 1}, {0.5f, 1}, {0, 300});
    auto* row = Box("row", content, {0, 1}, {0, 1}, {0, 1}, {980, 140}, {50, -50});
    auto* footer = Box("footer", content, {.5f, 0}, {.5f, 0}, {.5f, 0}, {200, 40}, {0, 10});
    auto* fill = Box("fill", content, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0});
    auto* inner = Box("inner", fill, {.5f, 0}, {.5f, 0}, {.5f, 0}, {10, 10});

    content->GetComponent<UIRect>()->SetHeight(1550);

    EXPECT_EQ(content->GetComponent<UIRect>()->size(), (Vec2{1080, 1550}));
    EXPECT_EQ(row->GetComponent<UIRect>()->anchoredPosition(), (Vec2{50, -50}));
    EXPECT_FLOAT_EQ(row->transform().localPosition().y, -50) << "the top stays where it was";
    // The new bottom at -1550 plus the footer's offset of 10.
    EXPECT_FLOAT_EQ(footer->transform().localPosition().y, -1540) << "the bottom moved down";
    EXPECT_EQ(fill->GetComponent<UIRect>()->size(), (Vec2{1080, 1550}));
    // Half of 1550 below the top; the bottom of fill is then another 775 below its own centre,
    // which is where inner sits.
    EXPECT_FLOAT_EQ(fill->transform().localPosition().y, -775);
    EXPECT_FLOAT_EQ(inner->transform().localPosition().y, -775) << "grandchildren follow too";
}

TEST_F(UIRectTest, PivotAndAnchorChangesKeepTheAnchoredPosition) {
    auto* o = CentredBox("box", {200, 100}, {30, 40});
    UIRect& r = *o->GetComponent<UIRect>();
    r.SetPivot({0, 0});
    EXPECT_EQ(r.anchoredPosition(), (Vec2{30, 40}));
    EXPECT_EQ(r.rect().x, 0) << "the box now grows right from its pivot";
    // The canvas corner is (540, 960), so the kept offset of (30, 40) ends at (570, 1000).
    r.SetAnchor({1, 1});
    EXPECT_EQ(r.anchoredPosition(), (Vec2{30, 40}));
    EXPECT_EQ(o->transform().localPosition().xy(), (Vec2{570, 1000}));
}

TEST_F(UIRectTest, UIWorldPositionsAreCameraWorldPositionsFromTheFrameStart) {
    // Samples the position inside an Update, so the test sees what a component sees during the
    // frame and not after it.
    struct Reader : Component {
        Transform* watched = nullptr;
        Vec3 seen{};
        void Update() override { seen = watched->position(); }
    };
    // The camera shows 10 units of height over the 1920 of the canvas.
    auto* o = Box("top-right", nullptr, {1, 1}, {1, 1}, {.5f, .5f}, {10, 10});
    Vec3 w = o->transform().position();
    EXPECT_NEAR(w.x, 540.0f * 10 / 1920, 1e-5);
    EXPECT_NEAR(w.y, 5, 1e-5);

    auto* reader = Make("reader")->AddComponent<Reader>();
    reader->watched = &o->transform();
    // The box was at (2.8125, 5); moving the camera by (3, -1) must carry it to (5.8125, 4).
    eng->Find("Main Camera")->transform().SetLocalPosition({3, -1, -10});
    Frames(1);
    EXPECT_NEAR(reader->seen.x, 3 + 540.0f * 10 / 1920, 1e-5) << "already in the frame's updates";
    EXPECT_NEAR(reader->seen.y, 4, 1e-5);
}
