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

std::vector<RunSummary> RunAutoplay(engine::Engine& engine, const AutoplayOptions& o,
                                    const std::function<void(const RunSummary&)>& onRun) {
    using Velmora::Tsubaro::TimeController;
    std::vector<RunSummary> out;
    Autoplayer player(engine, o.mode, o.seed);
    Autoplayer idle(engine, Autoplayer::Mode::Idle, o.seed);
    for (int run = 1; run <= o.runs && !engine.stopped(); ++run) {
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
        if (run == o.runs || !s.gameOver) break;
        // Replay through the game-over screen's control, as a player would.
        long long waited = 0;
        while (!player.PressReplay() && waited++ < 600 && !engine.stopped())
            engine.Step(o.frameTime);
        engine.Step(o.frameTime);  // the reload takes effect at the end of this frame
    }
    return out;
}

}  // namespace tsubaro
