#include <benchmark/benchmark.h>

#include "AllocCounter.h"
#include "engine/core/Engine.h"

namespace {
struct Empty : engine::Component {
    void Update() override {}
};

// One frame of a scene of 1,000 objects with an empty update each.
void BM_FrameOf1000EmptyUpdates(benchmark::State& state) {
    engine::Engine eng;
    eng.RegisterScene("Bench", [](engine::Engine& e) {
        for (int i = 0; i < 1000; ++i) e.CreateObject("o")->AddComponent<Empty>();
    });
    eng.LoadSceneImmediate("Bench");
    eng.StepFrames(10);  // steady state
    bench::AllocScope allocs;
    for (auto _ : state) eng.Step(1.0f / 60);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs.count()) / state.iterations());
}
BENCHMARK(BM_FrameOf1000EmptyUpdates);
}  // namespace

BENCHMARK_MAIN();
