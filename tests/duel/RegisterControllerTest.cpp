/*
 * Feeds a countdown bar to a RegisterController and checks the marks it leaves. The fixture
 * supplies the source renderer and a factory for mark roots; each Register call on an ordinary
 * turn adds one mark, and stepping the engine lets the marks fall. regRoots() runs from the oldest
 * mark to the newest, and the heights compared are local to the controller's object.
 */
#include <gtest/gtest.h>

#include "DuelFixture.h"
#include "duel/RegisterController.h"
#include "duel/TimeController.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

using namespace Velmora::Tsubaro;
using engine::GameObject;

namespace {

class Register : public DuelFixture {
protected:
    void SetUp() override {
        engine::Renderer::Of(*eng);
        bar = MakeTimeBar(2);
        barRenderer = bar->gameObject().GetComponent<engine::SpriteRenderer>();
        barRenderer->sprite = &barSprite;
        bar->gameObject().SetActive(true);
        engine::Engine::BuildScope scope(*eng);
        auto* o = Make("Register");
        o->transform().SetLocalPosition({0, 4, 0});
        reg = o->AddComponent<RegisterController>();
        reg->m_timeBar = barRenderer;
        // The lambda captures the fixture for Make and barSprite. Child order matters: the tests
        // read the bar as children()[0] and the failure sign as children()[1], which starts
        // inactive.
        reg->m_regRootTemplate = [this](GameObject* parent) {
            GameObject* root = Make("RegRoot", parent);
            GameObject* shown = Make("Bar", root);
            auto* r = shown->AddComponent<engine::SpriteRenderer>();
            r->sprite = &barSprite;
            shown->AddComponent<RegBar>();
            Make("Failed", root)->SetActive(false);
            return root;
        };
    }
    float y(std::size_t i) const { return reg->regRoots()[i]->transform().localPosition().y; }

    engine::Sprite barSprite{"bar", nullptr, {}, 100, {0.5f, 0.5f}, {1, 0.2f}};
    ActionTimeBar* bar = nullptr;
    engine::SpriteRenderer* barRenderer = nullptr;
    RegisterController* reg = nullptr;
};

}  // namespace

TEST_F(Register, EachMarkCopiesTheBarAndPushesTheOlderOnesDown) {
    Frames(1);
    // Here 4 is the whole and 3 the part used up, so the full width of 2 shrinks to 2 * 0.25 =
    // 0.5, the value expected below.
    bar->SetTimes(4, 3);  // a quarter left: narrow and orange
    reg->Register(true);
    eng->StepSeconds(0.4);
    bar->SetTimes(4, 1);
    reg->Register(false);
    eng->StepSeconds(0.4);
    bar->SetTimes(4, 0);
    reg->Register(true);
    eng->StepSeconds(0.4);
    ASSERT_EQ(reg->regRoots().size(), 3u);
    // Each registration pushes by 0.6, the new mark included: the oldest has moved three times, 3
    // * 0.6 = 1.8, and the newest once.
    EXPECT_NEAR(y(0), -1.8f, 1e-4);
    EXPECT_NEAR(y(1), -1.2f, 1e-4);
    EXPECT_NEAR(y(2), -0.6f, 1e-4);
    auto renderer = [&](std::size_t i) {
        return reg->regRoots()[i]->children()[0]->GetComponent<engine::SpriteRenderer>();
    };
    EXPECT_EQ(renderer(0)->color, (engine::Color{1.5f, 0.5f, 0, 0.15f}));
    EXPECT_FLOAT_EQ(renderer(0)->gameObject().transform().localScale().x, 0.5f);
    EXPECT_EQ(renderer(1)->color, (engine::Color{0.5f, 1.5f, 0, 0.15f}));
    EXPECT_FLOAT_EQ(renderer(2)->gameObject().transform().localScale().x, 2);
    const bool failed[] = {false, true, false};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(reg->regRoots()[i]->children()[1]->activeSelf(), failed[i]) << i;
}

TEST_F(Register, AMarkStillFallingMovesOnFromWhereItIs) {
    Frames(1);
    reg->Register(true);
    eng->StepSeconds(0.1);
    const float midFlight = y(0);
    ASSERT_LT(midFlight, 0);
    ASSERT_GT(midFlight, -0.6f);
    reg->Register(true);
    eng->StepSeconds(0.4);
    // The new target is measured from the current height, not from the unfinished target: a mark
    // caught at -0.2 would end at -0.8, not at -1.2.
    EXPECT_NEAR(y(0), midFlight - 0.6f, 1e-4);
    EXPECT_NEAR(y(1), -0.6f, 1e-4);
}

TEST_F(Register, ACrazyTapTurnLeavesNoMark) {
    TimeController::m_isLastTurn = true;
    reg->Register(true);
    reg->Register(false);
    EXPECT_TRUE(reg->regRoots().empty());
    EXPECT_TRUE(reg->gameObject().children().empty());
}

TEST_F(Register, AMarkThatLeavesTheViewIsRemoved) {
    reg->m_highDiff = 5;  // from y 4 in the world, the second push takes a mark out of view
    Frames(1);
    reg->Register(true);
    eng->StepSeconds(0.4);
    ASSERT_EQ(reg->regRoots().size(), 1u);
    GameObject* first = reg->regRoots()[0];
    engine::Weak<GameObject> firstRef(first);
    // The first mark went from world y 4 to -1 and now goes on to -6, where it is dropped, while
    // the new one stops at -1.
    reg->Register(true);
    eng->StepSeconds(0.4);
    ASSERT_EQ(reg->regRoots().size(), 1u);
    EXPECT_NE(reg->regRoots()[0], first);
    EXPECT_FALSE(firstRef.alive()) << "destroyed";
    reg->Register(true);
    EXPECT_EQ(reg->regRoots().size(), 2u) << "the next registration moves the remaining mark only";
    eng->StepSeconds(0.4);
    EXPECT_EQ(reg->regRoots().size(), 1u);
}
