#include <gtest/gtest.h>

#include "TestWorld.h"
#include "duel/InputsController.h"
#include "duel/TimeController.h"
#include "engine/audio/AudioSystem.h"
#include "scenes/GameScenes.h"
#include "scenes/autoplay/Autoplayer.h"
#include "scenes/level/LevelAssets.h"

using namespace Velmora::Tsubaro;

class GameLevel : public TestWorld {
protected:
    void SetUp() override {
        tsubaro::RegisterGameScenes(*eng);
        eng->LoadSceneImmediate(tsubaro::kBootScene);
    }
    engine::GameObject* ShownAction() {
        engine::GameObject* actions = eng->Find("Actions");
        if (!actions) return nullptr;
        for (auto* a : actions->children())
            if (a->activeInHierarchy()) return a;
        return nullptr;
    }
};

TEST_F(GameLevel, BootLoadsTheDuelAndTheSamuraiWalksInToDealAnAction) {
    Frames(2);
    ASSERT_EQ(eng->activeScene().name, "GameLevel");
    for (auto& e : log.entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
    // The walk takes 2 s at time scale 1; the action comes with the prepare event.
    EXPECT_EQ(ShownAction(), nullptr);
    Frames(130);
    engine::GameObject* action = ShownAction();
    ASSERT_NE(action, nullptr);
    EXPECT_NE(action->name, "CrazyTap");
    EXPECT_TRUE(log.Contains("Activo la acción <color=green>" + action->name + "</color>",
                             engine::LogLevel::Log));
}
