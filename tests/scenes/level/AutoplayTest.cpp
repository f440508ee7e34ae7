#include <gtest/gtest.h>

#include "TestWorld.h"
#include "framework/trace/RunTrace.h"
#include "duel/TimeController.h"
#include "scenes/GameScenes.h"
#include "scenes/autoplay/Autoplayer.h"
#include "scenes/level/LevelAssets.h"

using namespace Velmora::Tsubaro;

class Autoplay : public TestWorld {
protected:
    void SetUp() override {
        tsubaro::RegisterGameScenes(*eng);
        eng->LoadSceneImmediate(tsubaro::kBootScene);
    }
    // Plays until the rounds reach `rounds` or the game-over screen shows.
    int Play(tsubaro::Autoplayer& player, int rounds, int maxFrames) {
        int frames = 0;
        while (frames < maxFrames && !player.gameOverShowing() &&
               TimeController::m_rounds < rounds) {
            player.BeforeFrame();
            eng->Step(1.0f / 60);
            ++frames;
        }
        return frames;
    }
};

TEST_F(Autoplay, PerfectSurvivesSixtyTurnsWithoutLosingALife) {
    Velmora_Utils::RunTrace::Open("/tmp/perfect.jsonl");
    tsubaro::Autoplayer perfect(*eng, tsubaro::Autoplayer::Mode::Perfect, 7);
    auto& a = tsubaro::LevelAssets::Get();
    int frames = Play(perfect, 61, 60 * 60 * 30);
    std::printf("frames %d rounds %d turn %d lives %d score %d restarts %d\n", frames,
                TimeController::m_rounds, TimeController::m_turn, a.livesLeft.value,
                a.currentScore.value, TimeController::m_timesTurnsRestarted);
    EXPECT_GE(TimeController::m_rounds, 61);
    EXPECT_EQ(a.livesLeft.value, 3);
}
