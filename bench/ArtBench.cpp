#include <benchmark/benchmark.h>

#include "engine/render/SpriteSheets.h"
#include "scenes/art/GameArt.h"

// Start-up cost of the procedural art: every sheet drawn from nothing (target: under 200 ms).
static void BM_DrawAllSheets(benchmark::State& state) {
    Velmora::Tsubaro::RegisterGameArt();
    for (auto _ : state) {
        engine::SpriteSheets::Unload();
        for (const std::string& name : Velmora::Tsubaro::GameArtSheets())
            benchmark::DoNotOptimize(engine::SpriteSheets::Load(name));
    }
    engine::SpriteSheets::Unload();
}
BENCHMARK(BM_DrawAllSheets)->Unit(benchmark::kMillisecond);
