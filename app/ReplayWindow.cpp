/*
 * Plays recorded duels one after another on a single engine that draws into the caller's window.
 * Each frame is stepped by RunReplay, presented, and then held until a running deadline built from
 * the recorded frame times. The loop's own keyboard and window events can only stop the replay.
 */
#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "app/App.h"
#include "app/Replay.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/platform/SdlWindow.h"
#include "engine/platform/WindowInput.h"
#include "engine/render/Renderer.h"
#include "engine/render/SdlRenderBackend.h"
#include "engine/storage/Settings.h"
#include "framework/config/GameConfig.h"
#include "framework/recording/RunRecorder.h"
#include "scenes/Scenes.h"

namespace app {

namespace {
double Now() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}
// A frame is shown for as long as it lasted when played, up to a second: a long pause
// recorded is not sat through.
constexpr double kLongestShown = 1.0;
}  // namespace

engine::Vec2 RecordedScreen(const std::vector<Velmora_Utils::RunRecording>& runs) {
    for (const auto& run : runs)
        for (const auto& frame : run.frames)
            for (const auto& in : frame.inputs)
                if (in.kind == Velmora_Utils::RunInput::Kind::Screen) return {in.x, in.y};
    return {};
}

int ReplayInWindow(const AppOptions& options, engine::SdlWindow& window,
                   const std::vector<Velmora_Utils::RunRecording>& runs) {
    // A replay talks to no one and keeps nothing.
    Velmora_Utils::GameConfig::UseNoOnline();
    std::unique_ptr<engine::Engine> eng = MakeEngine(options);
    eng->SetSettings(engine::Settings::InMemory());
    // MakeEngine has set this from --scene; the recording's own scene replaces it, which has to
    // happen before the first scene starts.
    scenes::SetBootNextScene(Velmora_Utils::RunRecorder::Of(*eng).duel().scene);
    eng->GetService<engine::AudioSystem>().OpenDevice();
    engine::Renderer::Of(*eng).UseBackend<engine::SdlRenderBackend>(window.renderer());
    StartFirstScene(*eng);
    // As the headless replay does: the duels' frames only, numbered as they were when recorded.
    if (!OpenTraceFile(options)) {
        engine::Renderer::Of(*eng).SetBackend(nullptr);
        return 2;
    }
    auto fit = [&eng](engine::Vec2 size) { engine::FitScreen(*eng, size); };
    int code = 0, number = 0;
    for (const auto& run : runs) {
        Velmora_Utils::RunReplay replay(*eng, run);
        std::string error;
        bool ok = replay.Begin(error);
        // Taken after Begin, so the time spent setting up a duel does not count as lateness.
        double deadline = Now();
        while (ok && !replay.done()) {
            for (SDL_Event e; SDL_PollEvent(&e);)
                if (e.type == SDL_QUIT ||
                    (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE))
                    eng->Quit();
            // Read before PlayFrame, while the frame about to be played is still the next one.
            const double shown = std::clamp<double>(replay.nextMeasured(), 0, kLongestShown);
            ok = replay.PlayFrame(error, fit);
            window.Present();
            // Deadlines add up, so small delays even out: with frames of 0.016 s, one that ends at
            // 0.020 leaves 0.012 to wait before 0.032.
            deadline += shown;
            const double wait = deadline - Now();
            // SDL_Delay may sleep longer than asked, so it is given 1 ms less: a wait of 0.0165 s
            // becomes 15 ms. The test also keeps negative waits from the unsigned cast.
            if (wait > 0.001) SDL_Delay(static_cast<Uint32>((wait - 0.001) * 1000));
            if (wait < -kLongestShown) deadline = Now();  // behind: the pace starts again
        }
        const Velmora_Utils::ReplayReport r = replay.Finish();
        // A failed duel ends the replay without a summary. The counter holds the duels already
        // finished, so a failure in the third finds 2 and reports 3.
        if (!ok) {
            std::fprintf(stderr, "tsubaro: error: duel %d of the recording: %s\n", number + 1,
                         error.c_str());
            code = 1;
            break;
        }
        std::printf("%s\n", ReplaySummary(++number, r).c_str());
        std::fflush(stdout);
        // Stopping early leaves the exit code as it is; the remaining duels are not started.
        if (eng->stopped()) break;
    }
    engine::Renderer::Of(*eng).SetBackend(nullptr);
    if (!CloseTraceFile(options)) code = 1;
    return code;
}

}  // namespace app
