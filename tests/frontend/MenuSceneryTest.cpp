/*
 * Checks the menu's scenery: petals that a spawner scatters over an area, their drift, fade and
 * return to the top, and a hidden ninja that the Space key shows. The fixture gives the spawner a
 * template that makes a petal and counts it. Ranges for speed, scale and reset height have equal
 * ends, which leaves one possible value, so the tests can work out how long a pass takes.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "engine/anim/Animator.h"
#include "engine/input/InputService.h"
#include "engine/render/SpriteRenderer.h"
#include "frontend/MainMenuPetal.h"
#include "frontend/NinjaVideoPromo.h"
#include "frontend/Petals.h"

using Velmora::Tsubaro::MainMenuPetal;
using Velmora::Tsubaro::NinjaVideoPromo;
using Velmora::Tsubaro::Petals;

namespace {

class MenuScenery : public TestWorld {
protected:
    Petals* Spawner(int amount, engine::Vec3 at = {0, 1, 0}) {
        engine::Engine::BuildScope build(*eng);
        engine::GameObject* o = Make("Petals");
        o->transform().SetLocalPosition(at);
        auto* p = o->AddComponent<Petals>();
        p->m_petalsAmount = amount;
        p->m_widths = {2, 4};
        p->m_petalTemplate = [this](engine::GameObject* parent) {
            ++made;
            engine::GameObject* petal = engine::GameObject::Create("Petal", parent);
            // Starts transparent, so that an alpha of 1 later on proves the fade-in.
            petal->AddComponent<engine::SpriteRenderer>()->color.a = 0;
            auto* m = petal->AddComponent<MainMenuPetal>();
            m->m_minMaxVelocity = {-1, -1};
            m->m_minMaxScale = {0.5f, 0.5f};
            m->m_resetHighRange = {-4, -4};
            m->m_respawnHigh = 4;
            return petal;
        };
        return p;
    }
    int made = 0;
};

}  // namespace

TEST_F(MenuScenery, NoPetalsMeansNothingMadeAndAppearOnlyMovesTheSpawner) {
    Petals* p = Spawner(0);
    Frames(1);
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(p->petals().empty());
    EXPECT_TRUE(p->gameObject().children().empty());
    EXPECT_FLOAT_EQ(p->transform().position().x, Petals::APPEAR_X);
    EXPECT_FLOAT_EQ(p->transform().position().y, 1);
}

// The area is centred on where the spawner was placed: x is -1 plus or minus 2 / 2, and y is 1
// plus or minus 4 / 2.
TEST_F(MenuScenery, PetalsAreScatteredOverTheAreaFixedAtTheStartEveryTimeTheyAppear) {
    Petals* p = Spawner(12, {-1, 1, 0});
    Frames(1);
    ASSERT_EQ(p->petals().size(), 12u);
    const auto& l = p->limits();
    EXPECT_FLOAT_EQ(l.minX, -2);
    EXPECT_FLOAT_EQ(l.maxX, 0);
    EXPECT_FLOAT_EQ(l.minY, -1);
    EXPECT_FLOAT_EQ(l.maxY, 3);
    Frames(90);  // they drift off and respawn
    // No frame runs between this and the checks, so the petals are seen at their new spots before
    // they drift.
    p->Appear();
    for (engine::GameObject* petal : p->petals()) {
        engine::Vec3 w = petal->transform().position();
        EXPECT_TRUE(petal->activeSelf());
        EXPECT_GE(w.x, l.minX);
        EXPECT_LE(w.x, l.maxX);
        EXPECT_GE(w.y, l.minY);
        EXPECT_LE(w.y, l.maxY);
        EXPECT_EQ(petal->parent(), &p->gameObject());
    }
}

// The height of 4 puts the starting y between -2 and 2, so a pass down to -4 at speed 1 lasts
// between 2 and 6 s.
TEST_F(MenuScenery, APetalDriftsDownFadesOutAndComesBackAtTheRespawnHeight) {
    Petals* p = Spawner(1, {0, 0, 0});
    Frames(2);
    engine::GameObject* petal = p->petals().at(0);
    auto* life = petal->GetComponent<MainMenuPetal>();
    auto* sprite = petal->GetComponent<engine::SpriteRenderer>();
    EXPECT_FLOAT_EQ(life->velocity(), -1);
    EXPECT_FLOAT_EQ(petal->transform().localScale().x, 0.5f);
    const float x = petal->transform().position().x;
    const float y = petal->transform().position().y;
    // m_time comes from the y at the start of the pass, while this y is read up to two frames
    // later, about 0.03 lower, hence the margin.
    EXPECT_NEAR(life->m_time, y + 4, 0.05f) << "|(-4 - y) / -1|";
    // m_time is the length of the whole pass and does not count down, so these 15 frames are taken
    // off again below. The fade-out of 0.15 s is 9 frames, counted there as 10.
    Frames(15);
    EXPECT_FLOAT_EQ(sprite->color.a, 1) << "faded in";
    // The rest of the pass, the 0.15 s fade-out and a frame more.
    Frames(static_cast<int>(life->m_time * 60) - 15 + 10 + 1);
    EXPECT_NEAR(petal->transform().position().y, 4, 0.1f) << "back at the top";
    EXPECT_FLOAT_EQ(petal->transform().position().x, x) << "keeps its x";
}

// The petal starts at its reset height, so the pass lasts |(2 - 2) / -1| = 0 s.
TEST_F(MenuScenery, APassOfLengthZeroFadesOutAtOnce) {
    engine::GameObject* petal = nullptr;
    engine::SpriteRenderer* sprite = nullptr;
    MainMenuPetal* life = nullptr;
    {
        engine::Engine::BuildScope build(*eng);
        petal = Make("Petal");
        petal->transform().SetLocalPosition({0, 2, 0});
        sprite = petal->AddComponent<engine::SpriteRenderer>();
        life = petal->AddComponent<MainMenuPetal>();
        life->m_minMaxVelocity = {-1, -1};
        life->m_resetHighRange = {2, 2};
        life->m_respawnHigh = 5;
    }
    Frames(1);
    EXPECT_FLOAT_EQ(life->m_time, 0);
    Frames(3);
    EXPECT_LT(sprite->color.a, 1) << "fading out";
    Frames(10);
    EXPECT_NEAR(petal->transform().position().y, 5, 0.5f) << "respawned";
}

TEST_F(MenuScenery, SpaceBringsThePromotionalNinjaInForGood) {
    engine::GameObject* ninja = Make("Ninja");
    ninja->SetActive(false);
    Make("Promo")->AddComponent<NinjaVideoPromo>()->m_ninja = ninja;
    Frames(3);
    EXPECT_FALSE(ninja->activeSelf());
    eng->GetService<engine::InputService>().InjectKey("Space");
    Frames(2);
    EXPECT_TRUE(ninja->activeSelf());
    // Another half second without a new key press shows that the ninja stays.
    Frames(30);
    EXPECT_TRUE(ninja->activeSelf());
}
