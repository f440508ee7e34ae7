/*
 * Checks what the UI hands to the render backend: the order of the draw calls, their window
 * rectangles, colours, text runs and clipping. Each test builds a small hierarchy, steps a frame
 * so that the recording backend fills its call list, and then reads the calls back. Expected
 * numbers are window pixels, at half a pixel per canvas unit with the canvas centre at (500, 480).
 */
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "engine/ui/Text.h"

using namespace engine;
using Kind = NullRenderBackend::Kind;

namespace {
struct UIDrawTest : UIFixture {
    // Turns the recorded calls into lines such as "image panel", in draw order, so one comparison
    // covers both the kinds and the order.
    std::vector<std::string> Sequence() const {
        // Indexed by the numeric value of Kind, so the words must stay in the order of that enum.
        static const char* kinds[] = {"sprite", "trail", "image", "text"};
        std::vector<std::string> out;
        for (const auto& c : backend->calls())
            out.push_back(std::string(kinds[static_cast<int>(c.kind)]) + " " + c.source->name);
        return out;
    }
    // A null parent puts the text directly under the fixture's canvas. The 800-unit box is wide
    // enough for the test strings, and its left edge is what the run positions are measured from.
    Text* MakeText(const std::string& name, GameObject* parent, const std::string& text) {
        auto* t = Make(name, parent ? parent : canvas)->AddComponent<Text>();
        t->rect().SetSizeDelta({800, 100});
        t->SetText(text);
        return t;
    }
    SpriteSheet sheet{"ui draw"};
};
using Lines = std::vector<std::string>;
}  // namespace

TEST_F(UIDrawTest, WorldFirstThenCanvasesBySortingOrderInHierarchyOrder) {
    auto* ground = Make("ground")->AddComponent<SpriteRenderer>();
    ground->sprite = &sheet.AddFlat("ground", {4, 1});
    auto* panel = CentredBox("panel", {600, 600});
    MakeText("title", panel, "How to play");
    CentredBox("ok", {100, 50}, {0, -200}, panel);
    CentredBox("footer", {100, 50}, {0, -900});
    auto* overlay = Make("Overlay");
    // Overlay is made before Below but has the higher sorting order, so creation order alone would
    // give the wrong sequence.
    overlay->AddComponent<Canvas>()->sortingOrder = 1;
    // Anchors at opposite corners with a zero size delta stretch the box over its whole parent.
    Box("flash", overlay, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0});
    auto* below = Make("Below");
    below->AddComponent<Canvas>()->sortingOrder = -1;
    CentredBox("backdrop", {10, 10}, {}, below);
    Frames(1);
    // Within one canvas a parent comes before its children, and a whole subtree before the next
    // sibling: panel, title and ok all precede footer.
    EXPECT_EQ(Sequence(), (Lines{"sprite ground", "image backdrop", "image panel", "text title",
                                 "image ok", "image footer", "image flash"}));
}

TEST_F(UIDrawTest, ImagesFillTheirBoxOnTheWindowAndFollowTheirScale) {
    auto* heart = Box("heart", nullptr, {1, 1}, {1, 1}, {1, 1}, {200, 100}, {-20, -20});
    Frames(1);
    // The viewport spans x 230 to 770. The offset of -20 units is 10 pixels, so the right edge is
    // at 760, and a width of 200 units is 100 pixels, which puts the left edge at 660.
    Rect b = backend->CallsOf(Kind::Image).at(0)->quad.Bounds();
    EXPECT_NEAR(b.x, 660, 1e-3);
    EXPECT_NEAR(b.y, 10, 1e-3);
    EXPECT_NEAR(b.width, 100, 1e-3);
    EXPECT_NEAR(b.height, 50, 1e-3);

    heart->transform().SetLocalScale({3, 3, 1});  // grows about its pivot, the top-right corner
    Frames(1);
    // The list holds the latest frame's calls only, so index 0 is the heart at its new scale.
    b = backend->CallsOf(Kind::Image).at(0)->quad.Bounds();
    EXPECT_NEAR(b.x + b.width, 760, 1e-3);
    EXPECT_NEAR(b.y, 10, 1e-3);
    EXPECT_NEAR(b.width, 300, 1e-3);
}

// Covers four ways to be left out: a clear colour, a disabled component, an inactive object and an
// active child below an inactive parent.
TEST_F(UIDrawTest, HiddenAndTransparentGraphicsAreNotDrawn) {
    CentredBox("shown", {10, 10});
    CentredBox("clear", {10, 10})->GetComponent<Image>()->color = Color::clear();
    CentredBox("disabled", {10, 10})->GetComponent<Image>()->SetEnabled(false);
    auto* parent = CentredBox("inactive parent", {10, 10});
    CentredBox("child", {10, 10}, {}, parent);
    parent->SetActive(false);
    Frames(1);
    EXPECT_EQ(Sequence(), (Lines{"image shown"}));
}

TEST_F(UIDrawTest, TextRunsCarryTheirColourSizeAndStyle) {
    auto* row = MakeText("row", nullptr, "<color=yellow>1. Kai</color>  -  <b>500</b>");
    row->fontSize = 60;
    row->color = {1, 1, 1, 0.5f};
    Frames(1);
    auto texts = backend->CallsOf(Kind::Text);
    // Stops here on a wrong count, because the checks below index the runs directly.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]->text, "1. Kai");
    EXPECT_EQ(texts[0]->color, (Color{1, 1, 0, 0.5f})) << "the text's alpha fades tagged runs too";
    // A font size of 60 canvas units is 30 window pixels.
    EXPECT_FLOAT_EQ(texts[0]->pixelSize, 30);
    EXPECT_EQ(texts[1]->text, "  -  ");
    EXPECT_EQ(texts[2]->text, "500");
    EXPECT_TRUE(texts[2]->bold);
    // Left-aligned in an 800-wide box centred on the canvas: its left edge is 400 units left.
    EXPECT_NEAR(texts[0]->quad.Bounds().x, 500 - 200, 1e-3);
    // Glyphs advance 15 pixels at this size, so the six characters of "1. Kai" put the next run at
    // 300 + 90.
    EXPECT_NEAR(texts[1]->quad.Bounds().x, 300 + 6 * 15, 1e-3);

    row->SetText("plain");
    Frames(1);
    // One call, not four: new text replaces the old runs, and the calls of the earlier frame are
    // gone.
    ASSERT_EQ(backend->CallsOf(Kind::Text).size(), 1u);
    EXPECT_EQ(backend->CallsOf(Kind::Text)[0]->text, "plain");
}

TEST_F(UIDrawTest, ClippingBoxesPassTheirWindowRectToTheirSubtree) {
    auto* viewport = CentredBox("viewport", {400, 200});
    viewport->GetComponent<UIRect>()->clipChildren = true;
    auto* row = CentredBox("row", {800, 50}, {}, viewport);
    CentredBox("cell", {10, 10}, {}, row);
    CentredBox("outside", {10, 10});
    Frames(1);
    auto images = backend->CallsOf(Kind::Image);
    ASSERT_EQ(images.size(), 4u);
    EXPECT_FALSE(images[0]->clip.clipped) << "the viewport itself is not clipped";
    // The row is a child of the viewport and the cell a grandchild, so the clip has to pass
    // through a level that doesn't clip by itself. The 400-unit viewport covers 200 pixels around
    // x 500, hence 400 to 600.
    for (int i : {1, 2}) {
        ASSERT_TRUE(images[i]->clip.clipped) << images[i]->source->name;
        EXPECT_NEAR(images[i]->clip.rect.x, 400, 1e-3);
        EXPECT_NEAR(images[i]->clip.rect.width, 200, 1e-3);
    }
    EXPECT_FALSE(images[3]->clip.clipped);
}

TEST_F(UIDrawTest, ATrailUnderACanvasDrawsInTheCanvasOrder) {
    auto* panel = CentredBox("panel", {1000, 1000});
    auto* cursor = CentredBox("cursor", {50, 50}, {}, panel);
    auto* trail = Make("trail", cursor)->AddComponent<TrailRenderer>();
    CentredBox("on top", {10, 10});
    Frames(1);
    // The trail needs movement between two frames to have something to draw. Moving its parent by
    // 200 units takes the newest point to 500 + 100 = 600.
    cursor->GetComponent<UIRect>()->SetAnchoredPosition({200, 0});
    Frames(1);
    EXPECT_EQ(Sequence(), (Lines{"image panel", "image cursor", "trail trail", "image on top"}));
    auto calls = backend->CallsOf(Kind::Trail);
    EXPECT_NEAR(calls[0]->points.back().x, 600, 1e-2);
    EXPECT_TRUE(trail->isVisible());
}

// A downloaded picture that asks for it keeps its proportions, centred in its box; any other
// fills the box.
TEST_F(UIDrawTest, ATextureKeepsItsAspectOnlyWhenAsked) {
    struct Case {
        const char* what;
        int width, height;
        bool keep;
        Rect drawn;  // window pixels; the box is 200 x 100 centred at (500, 480)
    };
    // A 100 x 200 picture fits the 200 x 100 box at scale 0.5, giving 50 x 100, and centring puts
    // its left edge at 500 - 25 = 475. The 400 x 100 one becomes 200 x 50, with its top at 480 -
    // 25 = 455.
    const Case cases[] = {
        {"portrait, kept", 100, 200, true, {475, 430, 50, 100}},
        {"wide, kept", 400, 100, true, {400, 455, 200, 50}},
        {"the box's own 2:1", 900, 450, true, {400, 430, 200, 100}},
        {"portrait, stretched", 100, 200, false, {400, 430, 200, 100}},
    };
    // One box serves all the rows, so each row also checks that a changed texture and flag take
    // effect on the next frame.
    auto* box = CentredBox("top", {400, 200});
    auto* image = box->GetComponent<Image>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        image->texture = std::make_shared<Texture>(c.width, c.height);
        image->preserveAspect = c.keep;
        Frames(1);
        const Rect b = backend->CallsOf(Kind::Image).at(0)->quad.Bounds();
        EXPECT_NEAR(b.x, c.drawn.x, 1e-3);
        EXPECT_NEAR(b.y, c.drawn.y, 1e-3);
        EXPECT_NEAR(b.width, c.drawn.width, 1e-3);
        EXPECT_NEAR(b.height, c.drawn.height, 1e-3);
    }
}
