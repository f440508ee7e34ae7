#include <SDL.h>
#include <benchmark/benchmark.h>

#include <ctime>

#include "QuietGame.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/platform/WindowInput.h"
#include "engine/render/Renderer.h"
#include "engine/render/SdlRenderBackend.h"
#include "scenes/GameScenes.h"
#include "scenes/autoplay/Autoplayer.h"

namespace {

// The duel as a 540 x 960 window draws it with SDL's software renderer (what the game takes
// without a GPU), into a surface of the window's format: processor time per frame of the
// game and its drawing, everything but handing the picture to the display.
void BM_DuelFrameThroughTheSoftwareRenderer(benchmark::State& state) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    {
        engine::Engine eng(bench::FreshGame(3));
        tsubaro::RegisterGameScenes(eng);
        bench::RecordWithoutHistory(eng);
        auto& backend = engine::Renderer::Of(eng).UseBackend<engine::SdlRenderBackend>(sdl);
        eng.LoadSceneImmediate(tsubaro::kBootScene);
        tsubaro::Autoplayer player(eng, tsubaro::Autoplayer::Mode::Human, 3);
        auto frame = [&] {
            engine::FitScreen(eng, {540, 960});
            player.BeforeFrame();
            player.PressReplay();
            eng.Step(1.0f / 60);
            SDL_RenderFlush(sdl);
        };
        for (int i = 0; i < 120; ++i) frame();  // the first samurai is walking in
        long backdrop = 0;
        const std::clock_t start = std::clock();
        for (auto _ : state) {
            frame();
            backdrop += backend.backdropDraws() > 0;
        }
        const double cpuMs = 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        state.counters["cpu_ms_per_frame"] = cpuMs / static_cast<double>(state.iterations());
        state.counters["frames_with_backdrop"] =
            static_cast<double>(backdrop) / static_cast<double>(state.iterations());
        engine::Renderer::Of(eng).SetBackend(nullptr);
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
    engine::Debug::SetConsole(true);
}
BENCHMARK(BM_DuelFrameThroughTheSoftwareRenderer)->Iterations(3000)->Unit(benchmark::kMillisecond);

}  // namespace
