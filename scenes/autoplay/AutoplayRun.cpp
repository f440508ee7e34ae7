#include "scenes/autoplay/AutoplayRun.h"

#include "duel/TimeController.h"
#include "engine/core/Engine.h"
#include "scenes/level/LevelAssets.h"

namespace tsubaro {

std::string FormatSummary(const RunSummary& s) {
    return "run " + std::to_string(s.run) + ": score " + std::to_string(s.score) +
           ", samurai defeated " + std::to_string(s.samuraiDefeated) + ", turn reached " +
           std::to_string(s.turnReached) + ", frames " + std::to_string(s.frames) +
           (s.gameOver ? "" : " (stopped before game over)");
}

namespace {
constexpr int kMenuSettled = 3;  // frames into a menu visit at which onMenu looks at it

// Steps until the scene named is active, the player finding its way through the menus.
bool StepUntilScene(engine::Engine& engine, Autoplayer& player, const AutoplayOptions& o,
                    const char* scene, const std::function<void()>& onMenu) {
    int menuFrames = 0;
    for (int f = 0; f < o.maxFramesToDuel && !engine.stopped(); ++f) {
        if (engine.activeScene().name == scene) return true;
        bool inMenu = engine.activeScene().name == "MainMenu";
        menuFrames = inMenu ? menuFrames + 1 : 0;
        if (inMenu && menuFrames == kMenuSettled + 1 && onMenu) onMenu();
        player.BeforeFrame();
        engine.Step(o.frameTime);
    }
    return engine.activeScene().name == scene;
}
}  // namespace

std::vector<RunSummary> RunAutoplay(engine::Engine& engine, const AutoplayOptions& o,
                                    const std::function<void(const RunSummary&)>& onRun,
                                    const std::function<void()>& onMenu) {
    using Velmora::Tsubaro::TimeController;
    std::vector<RunSummary> out;
    Autoplayer player(engine, o.mode, o.seed);
    Autoplayer idle(engine, Autoplayer::Mode::Idle, o.seed);
    for (int run = 1; run <= o.runs && !engine.stopped(); ++run) {
        if (!StepUntilScene(engine, player, o, "GameLevel", onMenu)) break;
        RunSummary s;
        s.run = run;
        // The run's own figures are read before the game-over screen's replay resets them.
        while (s.frames < o.maxFramesPerRun && !engine.stopped()) {
            if (player.gameOverShowing()) {
                s.gameOver = true;
                break;
            }
            bool capped = o.maxTurns > 0 && TimeController::m_rounds >= o.maxTurns;
            (capped ? idle : player).BeforeFrame();
            engine.Step(o.frameTime);
            ++s.frames;
        }
        const LevelAssets& a = LevelAssets::Get();
        s.score = a.currentScore.value;
        s.samuraiDefeated = TimeController::m_rounds - 1;
        s.turnReached = TimeController::m_rounds;
        out.push_back(s);
        if (onRun) onRun(s);
        if (!s.gameOver || (run == o.runs && !o.returnToMenu)) break;
        // Replay, or back to the menu, through the game-over screen's controls, as a player
        // would.
        long long waited = 0;
        while (!(o.returnToMenu ? player.PressMainMenu() : player.PressReplay()) &&
               waited++ < 600 && !engine.stopped())
            engine.Step(o.frameTime);
        engine.Step(o.frameTime);  // the load takes effect at the end of this frame
        if (o.returnToMenu && run == o.runs) {
            // Settle in the menu and let onMenu look at it once more.
            for (int f = 0; f < kMenuSettled && !engine.stopped(); ++f) engine.Step(o.frameTime);
            if (onMenu && engine.activeScene().name == "MainMenu") onMenu();
        }
    }
    return out;
}

}  // namespace tsubaro
