/*
 * Checks what the Renderer hands to its backend: which sprites, in what order, and with which
 * quad, colour and mask. Each test arranges sprites, runs a frame and reads the recorded calls.
 * The record covers the latest frame only, so a second Frames(1) shows the effect of a change on
 * its own.
 */
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/render/SpriteMask.h"

using namespace engine;
using Kind = NullRenderBackend::Kind;
using Names = std::vector<std::string>;

using RendererTest = RenderFixture;

// Equal orders keep creation order: c and e share 0, a and d share 3. The new order of "a" is a
// plain field write, picked up by the next frame.
TEST_F(RendererTest, SpritesDrawInSortingOrderThenCreationOrder) {
    MakeSprite("a", {0, 0, 0}, 3);
    MakeSprite("b", {0.1f, 0, 0}, -1);
    MakeSprite("c", {0.2f, 0, 0}, 0);
    MakeSprite("d", {0.3f, 0, 0}, 3);
    MakeSprite("e", {0.4f, 0, 0}, 0);
    Frames(1);
    EXPECT_EQ(DrawnNames(Kind::Sprite), (Names{"b", "c", "e", "a", "d"}));

    eng->Find("a")->GetComponent<SpriteRenderer>()->sortingOrder = -5;
    Frames(1);
    EXPECT_EQ(DrawnNames(Kind::Sprite), (Names{"a", "b", "c", "e", "d"}));
}

// The view ends at x = 2.8125. The left side of "edge" is at 3.2 - 0.5 = 2.7, inside it; that of
// "beyond" is at 3.4 - 0.5 = 2.9, outside.
TEST_F(RendererTest, OnlyWhatTheMainCameraSeesIsDrawn) {
    MakeSprite("inside", {0, 0, 0});
    MakeSprite("edge", {3.2f, 0, 0});  // half a unit wide, reaches into the view at 2.8125
    MakeSprite("beyond", {3.4f, 0, 0});
    MakeSprite("disabled", {0, 1, 0})->SetEnabled(false);
    MakeSprite("inactive", {0, 2, 0})->gameObject().SetActive(false);
    MakeSprite("no sprite", {0, 3, 0})->sprite = nullptr;
    Frames(1);
    EXPECT_EQ(DrawnNames(Kind::Sprite), (Names{"inside", "edge"}));
}

// The parent's scale doubles both the child's offset and its size: local (0, 1) becomes world (1,
// 2), and one unit becomes 2 * 96 = 192 pixels.
TEST_F(RendererTest, SpriteQuadFollowsTransformFlipAndPivot) {
    auto* parent = Make("parent");
    parent->transform().SetLocalPosition({1, 0, 0});
    parent->transform().SetLocalScale({2, 2, 1});
    auto* r = MakeSprite("child", {0, 1, 0}, 0, parent);
    r->transform().SetLocalEulerAngles({0, 0, 90});
    r->flipX = true;
    Frames(1);
    auto calls = backend->CallsOf(Kind::Sprite);
    ASSERT_EQ(calls.size(), 1u);
    const ScreenQuad& q = calls[0]->quad;
    // World (1, 2) with 96 pixels per unit around the window centre (270, 480).
    EXPECT_FLOAT_EQ(q.position.x, 270 + 96);
    EXPECT_FLOAT_EQ(q.position.y, 480 - 192);
    EXPECT_NEAR(q.size.x, 192, 1e-3);
    EXPECT_NEAR(q.size.y, 192, 1e-3);
    EXPECT_NEAR(q.rotation, 90, 1e-3);
    EXPECT_TRUE(q.flipX);
    EXPECT_FALSE(q.flipY);
    // A square turned by 90 degrees keeps its bounds, so the left side is half a width from the
    // centre: 366 - 96 = 270.
    Rect b = q.Bounds();
    EXPECT_NEAR(b.x, 366 - 96, 1e-3);
    EXPECT_NEAR(b.width, 192, 1e-3);
}

// A scale of -1 in x is drawn as flipX with the pivot mirrored from 0.25 to 1 - 0.25 = 0.75. The
// left side then lies at 270 - 72 = 198.
TEST_F(RendererTest, NegativeScaleShowsAsAFlipAboutThePivot) {
    const Sprite* feet = &sheet.AddFlat("feet", {1, 2}, {0.25f, 0});
    auto* r = MakeSprite("facing left", {0, 0, 0});
    r->sprite = feet;
    r->transform().SetLocalScale({-1, 1, 1});
    Frames(1);
    const ScreenQuad& q = backend->CallsOf(Kind::Sprite).at(0)->quad;
    EXPECT_TRUE(q.flipX);
    EXPECT_NEAR(q.rotation, 0, 1e-4);
    EXPECT_FLOAT_EQ(q.pivot.x, 0.75f);
    Rect b = q.Bounds();
    EXPECT_NEAR(b.x, 270 - 0.75f * 96, 1e-3) << "the wide side of the pivot now points left";
}

// The component keeps the values it was given, so code that reads the colour back gets 1.5 and
// -0.25; only the drawn colour is limited to 0..1.
TEST_F(RendererTest, ColourIsKeptUnclampedAndClampedWhenDrawn) {
    auto* r = MakeSprite("bar", {0, 0, 0});
    r->color = {1.5f, 0.5f, -0.25f, 1};
    Frames(1);
    EXPECT_EQ(r->color, (Color{1.5f, 0.5f, -0.25f, 1}));
    EXPECT_EQ(backend->CallsOf(Kind::Sprite).at(0)->color, (Color{1, 0.5f, 0, 1}));
}

// Masks are recorded apart from sprite calls, and each sprite call carries its own mask
// interaction. Both sprites have order 0, so calls[0] is "pulse", the one created first.
TEST_F(RendererTest, MasksReachTheBackendBeforeTheSpritesTheyLimit) {
    auto* maskObject = Make("heartbeat mask");
    auto* mask = maskObject->AddComponent<SpriteMask>();
    mask->sprite = unitSquare;
    auto* masked = MakeSprite("pulse", {0, 0, 0});
    masked->maskInteraction = MaskInteraction::VisibleInsideMask;
    MakeSprite("plain", {0, 0, 0});
    Frames(1);
    ASSERT_EQ(backend->masks().size(), 1u);
    EXPECT_EQ(backend->masks()[0].sprite, unitSquare);
    auto calls = backend->CallsOf(Kind::Sprite);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]->mask, MaskInteraction::VisibleInsideMask);
    EXPECT_EQ(calls[1]->mask, MaskInteraction::None);

    mask->SetEnabled(false);
    Frames(1);
    EXPECT_TRUE(backend->masks().empty());
}

// The backend still counts the frame; only the world's sprites are left out.
TEST_F(RendererTest, WithoutMainCameraNothingOfTheWorldIsDrawn) {
    MakeSprite("a", {0, 0, 0});
    camera->isMain = false;
    Frames(1);
    EXPECT_TRUE(backend->CallsOf(Kind::Sprite).empty());
    EXPECT_EQ(backend->frames(), 1);
}
