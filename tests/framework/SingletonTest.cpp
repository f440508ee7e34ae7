/*
 * Checks that a singleton adopts an instance already in the scene, creates one when there is none,
 * and gives no instance once the engine has quit.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "framework/Singleton.h"

namespace Velmora::Tsubaro::Probe {
// Nested in namespaces so that the name test can see the full qualification.
class OnlyOne : public Velmora_Utils::Singleton<OnlyOne> {};
}  // namespace Velmora::Tsubaro::Probe

using Velmora::Tsubaro::Probe::OnlyOne;
using Singletons = TestWorld;

TEST_F(Singletons, FindsOneAlreadyInTheSceneAndMakesItPersist) {
    auto* placed = Make("placed")->AddComponent<OnlyOne>();
    EXPECT_EQ(OnlyOne::Instance(), placed);
    EXPECT_TRUE(placed->gameObject().persistent());
    // Still one object, so the placed one was adopted and no second made.
    EXPECT_EQ(eng->objects().size(), 1u);
}

TEST_F(Singletons, CreatesOneNamedAfterTheQualifiedType) {
    OnlyOne* made = OnlyOne::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->gameObject().name, "Velmora::Tsubaro::Probe::OnlyOne (Singleton)");
    EXPECT_EQ(OnlyOne::Instance(), made);
}

TEST_F(Singletons, AfterQuitItAnswersNoneWithTheWarning) {
    // Created before the quit, so that there is an instance to lose.
    OnlyOne::Instance();
    eng->Quit();
    Frames(1);
    EXPECT_EQ(OnlyOne::Instance(), nullptr);
    EXPECT_TRUE(
        log.Contains("[Singleton] Instance 'Velmora::Tsubaro::Probe::OnlyOne' already destroyed. "
                     "Returning null.",
                     engine::LogLevel::Warning));
    EXPECT_EQ(eng->FindObjectsOfType<OnlyOne>().size(), 1u) << "no fresh object during shutdown";
}
