#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/Assets.h"
#include "engine/core/ClassState.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/render/SpriteSheets.h"
#include "scenes/GameScenes.h"
#include "scenes/art/GameArt.h"
#include "scenes/menu/Splash.h"

namespace {

// Start-up as a run does it, from nothing: an engine with every scene registered, Boot (the
// managers, the audio project, the duel's data), then the splash up to its first drawn frame.
// Class-wide state and the drawn sheets are dropped first, so the art is drawn every time
// (target: under 300 ms).
void BM_StartUpToTheSplashsFirstFrame(benchmark::State& state) {
    engine::Debug::SetConsole(false);
    for (auto _ : state) {
        state.PauseTiming();
        engine::ClassState::ResetAll();
        engine::Assets::Clear();
        engine::SpriteSheets::Unload();
        state.ResumeTiming();
        auto eng = std::make_unique<engine::Engine>();
        tsubaro::RegisterGameScenes(*eng);
        eng->LoadSceneImmediate(tsubaro::kBootScene);
        while (eng->activeScene().name != tsubaro::kSplashScene) eng->Step(1.0f / 60);
        eng->Step(1.0f / 60);  // the splash's first frame, drawn
        benchmark::DoNotOptimize(eng->frameCount());
        state.PauseTiming();
        eng.reset();  // the engine goes outside the measure
        state.ResumeTiming();
    }
    engine::Debug::SetConsole(true);
}
BENCHMARK(BM_StartUpToTheSplashsFirstFrame)->Unit(benchmark::kMillisecond);

// The menu's own sheet drawn from nothing: the part of the start-up that is the splash's art
// (the sheets are kept once drawn, for the whole run).
void BM_DrawTheMenuSheet(benchmark::State& state) {
    Velmora::Tsubaro::RegisterGameArt();
    for (auto _ : state) {
        engine::SpriteSheets::Unload();
        benchmark::DoNotOptimize(engine::SpriteSheets::Load(Velmora::Tsubaro::kSheetMenu));
    }
    engine::SpriteSheets::Unload();
}
BENCHMARK(BM_DrawTheMenuSheet)->Unit(benchmark::kMillisecond);

}  // namespace
