#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "duel/TimeController.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Assets.h"
#include "engine/core/ClassState.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/render/SpriteSheets.h"
#include "scenes/GameScenes.h"
#include "scenes/art/GameArt.h"

namespace {

// Every sheet built and its pixels painted from nothing: what a window's first frame may pay.
void PaintAllSheets() {
    engine::SpriteSheets::Unload();
    for (const std::string& name : Velmora::Tsubaro::GameArtSheets())
        if (const engine::SpriteSheet* sheet = engine::SpriteSheets::Load(name))
            for (const engine::Sprite* s : sheet->sprites())
                if (s->texture) benchmark::DoNotOptimize(s->texture->rgba().data());
}

// Start-up cost of the procedural art, every sheet painted (target: under 200 ms).
void BM_DrawAllSheets(benchmark::State& state) {
    Velmora::Tsubaro::RegisterGameArt();
    for (auto _ : state) PaintAllSheets();
    engine::SpriteSheets::Unload();
}
BENCHMARK(BM_DrawAllSheets)->Unit(benchmark::kMillisecond);

// From nothing loaded to the first frame of a headless game (target: under 50 ms), beside
// painting every sheet in the same run, which a headless start-up no longer does.
void BM_StartupToFirstFrameHeadless(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    double total = 0, cold = 0;
    std::string firstScene;
    engine::Debug::SetConsole(false);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        engine::ClassState::ResetAll();
        engine::Assets::Clear();
        {
            engine::EngineConfig config;
            config.seed = 1;
            engine::Engine eng(config);
            tsubaro::RegisterGameScenes(eng);
            eng.GetService<engine::AudioSystem>().UseRecording();
            eng.LoadSceneImmediate(tsubaro::kBootScene);
            // The boot scene hands over to the first playing scene at the end of a frame.
            for (int i = 0; i < 10 && eng.activeScene().name == tsubaro::kBootScene; ++i)
                eng.Step(1.0f / 60);
            eng.Step(1.0f / 60);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            if (firstScene.empty()) {
                firstScene = eng.activeScene().name;
                cold = ms;  // the first one also registers the art and reads the data files
            }
            total += ms;
        }
    }
    engine::Debug::SetConsole(true);
    const auto p0 = Clock::now();
    PaintAllSheets();
    state.counters["startup_ms"] = total / static_cast<double>(state.iterations());
    state.counters["cold_startup_ms"] = cold;
    state.SetLabel("first frame of " + firstScene);
    state.counters["paint_all_ms"] =
        std::chrono::duration<double, std::milli>(Clock::now() - p0).count();
    engine::ClassState::ResetAll();
}
BENCHMARK(BM_StartupToFirstFrameHeadless)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
