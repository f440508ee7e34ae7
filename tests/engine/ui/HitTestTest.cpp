/*
 * Checks which object a point on the window reaches and which component then gets the press, click
 * or drag. The fixture lays out a fixed set of boxes, and the tests add their own on top. Points
 * are written in canvas units from the centre, y up, and Screen turns them into window pixels,
 * where y grows downwards and one pixel is two units. Presses go through PointerDown, PointerMove
 * and PointerUp, or through Click for a press and release on one spot.
 */
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollContent.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {
// A tap target of the game's kind: a component that takes pointer clicks.
struct TapCounter : Component, PointerClickHandler {
    int taps = 0;
    void OnPointerClick(const PointerEventData&) override { ++taps; }
};

struct HitTest : UIFixture {
    // The canvas reaches 540 units to each side and 960 up and down. The corner box therefore
    // covers x 320 to 520 and y 840 to 940. The panel, doubled in scale, covers x -400 to 400 and
    // y -800 to 0, and its button x -380 to -180 and y -120 to -20. The ghost and hidden boxes lie
    // over the front one and must not take its hits.
    HitTest() {
        Box("corner", nullptr, {1, 1}, {1, 1}, {1, 1}, {200, 100}, {-20, -20});
        auto* panel = CentredBox("panel", {400, 400}, {0, -400});
        panel->transform().SetLocalScale({2, 2, 1});
        Box("button", panel, {0, 1}, {0, 1}, {0, 1}, {100, 50}, {10, -10});
        CentredBox("back", {300, 300}, {0, 400});
        CentredBox("front", {100, 100}, {0, 400});
        CentredBox("ghost", {100, 100}, {0, 400})->GetComponent<Image>()->raycastTarget = false;
        CentredBox("hidden", {100, 100}, {0, 400})->SetActive(false);
    }
};
}  // namespace

TEST_F(HitTest, PointsLandOnTheTopmostTargetThroughAnchorsAndScales) {
    struct Case {
        Vec2 canvasPoint;
        const char* hit;
    };
    // Misses lie just outside an edge: 310 is left of the corner box, which starts at 320, and 945
    // is above its top at 940. At x = 120 the point is past the front box, which ends at 50, but
    // still on the back one, which ends at 150.
    const Case cases[] = {
        {{420, 890}, "corner"},  {{310, 890}, ""},       {{420, 945}, ""},
        {{-300, -70}, "button"}, {{-170, -70}, "panel"}, {{-300, -130}, "panel"},
        {{0, -850}, ""},         {{0, 400}, "front"},    {{120, 400}, "back"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitName(Screen(c.canvasPoint)), c.hit)
            << c.canvasPoint.x << ", " << c.canvasPoint.y;
    EXPECT_EQ(HitName({100, 480}), "") << "the letterbox bars hold no UI";
}

TEST_F(HitTest, LaterCanvasesAreOnTopUnlessTheyLetHitsThrough) {
    auto* overlayRoot = Make("Overlay");
    auto* overlay = overlayRoot->AddComponent<Canvas>();
    overlay->sortingOrder = 1;
    auto* flash = Box("flash", overlayRoot, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0});
    EXPECT_EQ(HitName(Screen({0, 400})), "flash");
    flash->GetComponent<Image>()->raycastTarget = false;
    EXPECT_EQ(HitName(Screen({0, 400})), "front");
    flash->GetComponent<Image>()->raycastTarget = true;
    overlay->sortingOrder = -1;
    EXPECT_EQ(HitName(Screen({0, 400})), "front");
    // The back box starts at y = 250 and the panel ends at 0, so 200 falls in the gap between them
    // and the hit goes on to the canvas below.
    EXPECT_EQ(HitName(Screen({0, 200})), "flash") << "where the main canvas has nothing";
}

TEST_F(HitTest, ClippingBoxesHideTheirChildrenOutsideThem) {
    auto* viewport = CentredBox("viewport", {200, 200}, {-300, 700});
    viewport->GetComponent<UIRect>()->clipChildren = true;
    // The row covers x -500 to -100, but its viewport only -400 to -200. Both points are on the
    // row, and only the first is inside the viewport.
    CentredBox("row", {400, 50}, {0, 0}, viewport);
    EXPECT_EQ(HitName(Screen({-250, 700})), "row");
    EXPECT_EQ(HitName(Screen({-150, 700})), "") << "beyond the viewport";
}

TEST_F(HitTest, ClicksGoToTheNearestHandlerWhenPressedAndReleasedOverIt) {
    auto* buttonObject = CentredBox("play", {300, 100}, {0, 700});
    auto* button = buttonObject->AddComponent<Button>();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    auto* label = Make("label", buttonObject);
    // The label covers x -50 to 50 and has no click handler, so a press at x = 0 has to pass up to
    // the button, while one at x = 100 meets the button directly.
    label->AddComponent<Text>()->rect().SetSizeDelta({100, 40});

    struct Case {
        const char* what;
        Vec2 down, up;
        bool interactable;
        int clicks;
    };
    const Case cases[] = {
        {"press and release on it", {100, 700}, {100, 700}, true, 1},
        {"on the label, bubbling up", {0, 700}, {10, 700}, true, 1},
        {"released elsewhere", {100, 700}, {0, 0}, true, 0},
        {"pressed elsewhere", {0, 0}, {100, 700}, true, 0},
        {"not interactable", {100, 700}, {100, 700}, false, 0},
    };
    for (const Case& c : cases) {
        clicks = 0;
        button->interactable = c.interactable;
        ui->PointerDown(Screen(c.down));
        ui->PointerUp(Screen(c.up));
        EXPECT_EQ(clicks, c.clicks) << c.what;
    }

    auto* tap = CentredBox("tap target", {100, 100}, {-300, 700})->AddComponent<TapCounter>();
    EXPECT_TRUE(ui->Click(Screen({-300, 700})));
    EXPECT_EQ(tap->taps, 1);
    // No box covers this point, so Click has nothing to deliver and returns false.
    EXPECT_FALSE(ui->Click(Screen({-500, -900})));
}

TEST_F(HitTest, DraggingAScrollAreaScrollsInsteadOfClicking) {
    auto* viewport = CentredBox("viewport", {1000, 400}, {0, -500});
    auto* scroll = viewport->AddComponent<ScrollContent>();
    auto* content = Box("content", viewport, {0, 1}, {1, 1}, {.5f, 1}, {0, 300});
    scroll->content = content->GetComponent<UIRect>();
    scroll->SetContentHeight(1550);
    auto* row = Box("row", content, {0, 1}, {1, 1}, {.5f, 1}, {0, 300});
    int clicks = 0;
    row->AddComponent<Button>()->onClick.Add([&] { ++clicks; });

    // Pressed near the row's bottom and dragged up 50 pixels (100 canvas units): the row
    // follows the finger and is still under it at the release, yet the drag took the press.
    Vec2 start = Screen({0, -590});
    ui->PointerDown(start);
    for (int step = 1; step <= 5; ++step) ui->PointerMove(start - Vec2{0, 10.0f * step});
    ui->PointerUp(start - Vec2{0, 50});
    EXPECT_EQ(clicks, 0);
    EXPECT_FLOAT_EQ(scroll->offset(), 100);

    ui->PointerDown(start);
    // The drag asks for 900 pixels, or 1800 units, but the offset ends at the content height less
    // the viewport height: 1550 - 400 = 1150.
    ui->PointerMove(start - Vec2{0, 900});
    ui->PointerUp(start - Vec2{0, 900});
    EXPECT_FLOAT_EQ(scroll->offset(), 1150) << "no further than the content's bottom";

    ui->PointerDown(Screen({0, -500}));
    ui->PointerUp(Screen({0, -500}) + Vec2{0, 4});
    EXPECT_EQ(clicks, 0) << "the row scrolled away from under that point";

    // Content of 300 fits in the viewport of 400, so the offset falls back to 0 and the row is
    // again under y = -360.
    scroll->SetContentHeight(300);
    EXPECT_FLOAT_EQ(scroll->offset(), 0);
    EXPECT_TRUE(ui->Click(Screen({0, -360})));
    EXPECT_EQ(clicks, 1) << "a press that does not move is a click";
}
