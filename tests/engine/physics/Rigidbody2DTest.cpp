#include <gtest/gtest.h>

#include "TestWorld.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"

using namespace engine;

class Bodies : public TestWorld {
protected:
    Rigidbody2D* Body(Vec2 at) {
        auto* o = Make("samurai");
        o->transform().SetLocalPosition({at.x, at.y, 0});
        return o->AddComponent<Rigidbody2D>();
    }
    Vec3 Where(Rigidbody2D* b) { return b->transform().position(); }
};

TEST_F(Bodies, GravityPullsDownWhileTheBodyIsSimulated) {
    auto* b = Body({0, 0});
    Frames(60);  // one second of fixed steps
    const float g = 9.81f, t = 1;
    EXPECT_NEAR(b->velocity.y, -g * t, 1e-4);
    // Stepwise integration falls a little further than the exact curve, by at most g t dt.
    EXPECT_LE(Where(b).y, -0.5f * g * t * t);
    EXPECT_GE(Where(b).y, -0.5f * g * t * t - g * t / 60);
    EXPECT_FLOAT_EQ(Where(b).x, 0);

    struct Case {
        const char* name;
        float gravityScale;
        bool simulated;
        bool active;
        float expectedY;
    };
    const Case cases[] = {
        {"half gravity", 0.5f, true, true, -0.5f * 9.81f * 0.5f},
        {"not simulated", 1, false, true, 0},
        {"on a hidden object", 1, true, false, 0},
    };
    for (const Case& c : cases) {
        auto* body = Body({0, 0});
        body->gravityScale = c.gravityScale;
        body->simulated = c.simulated;
        body->gameObject().SetActive(c.active);
        Frames(60);
        EXPECT_NEAR(Where(body).y, c.expectedY, 0.05f) << c.name;
    }
}

TEST_F(Bodies, AnImpulseChangesTheVelocityAtOnceByItsMass) {
    auto* b = Body({1, 2});
    b->gravityScale = 0;
    b->mass = 2;
    b->AddImpulse({2, 4});
    EXPECT_FLOAT_EQ(b->velocity.x, 1);
    EXPECT_FLOAT_EQ(b->velocity.y, 2);
    Frames(30);
    EXPECT_NEAR(Where(b).x, 1.5f, 1e-4);
    EXPECT_NEAR(Where(b).y, 3.0f, 1e-4);

    b->mass = 0;
    b->AddImpulse({1, 1});
    EXPECT_FLOAT_EQ(b->velocity.x, 1);
    EXPECT_TRUE(log.Contains("Rigidbody2D on 'samurai' has no mass", LogLevel::Warning));
}

TEST_F(Bodies, PositionsWrittenBetweenStepsStand) {
    // The samurai at rest is walked by a tween: the body must not undo it.
    struct Walker : Component {
        void Update() override {
            transform().SetLocalPosition(
                transform().localPosition().WithX(transform().localPosition().x + 0.1f));
        }
    };
    auto* b = Body({0, 5});
    b->gravityScale = 0;
    b->gameObject().AddComponent<Walker>();
    Frames(10);
    EXPECT_NEAR(Where(b).x, 1, 1e-4);
    EXPECT_FLOAT_EQ(Where(b).y, 5);

    // Thrown off, then put back at its origin by code while still falling: it goes on from there.
    auto* thrown = Body({0, 0});
    thrown->AddImpulse({0, 3});
    Frames(10);
    thrown->transform().SetLocalPosition({-4, 0, 0});
    const float v = thrown->velocity.y;
    Frames(1);
    const float dt = 1.0f / 60;
    EXPECT_NEAR(Where(thrown).y, (v - 9.81f * dt) * dt, 1e-5);
    EXPECT_FLOAT_EQ(Where(thrown).x, -4);

    // Under a moved, scaled parent the body still moves in world units.
    auto* parent = Make("level");
    parent->transform().SetLocalPosition({3, 0, 0});
    parent->transform().SetLocalScale({2, 2, 1});
    auto* child = Body({0, 0});
    child->gameObject().SetParent(parent);
    child->gravityScale = 0;
    child->velocity = {6, 0};
    Frames(10);
    EXPECT_NEAR(Where(child).x, 3 + 1, 1e-4);
}
