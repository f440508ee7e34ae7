#include <benchmark/benchmark.h>

#include <vector>

#include "Baseline.h"
#include "engine/core/Engine.h"

namespace {
struct Quiet : engine::Component {
    void OnEnable() override {}
};
struct Busy : engine::Component {
    int ticks = 0;
    void Update() override { benchmark::DoNotOptimize(++ticks); }
};

// A frame of N components of which 1 % have an Update, beside a loop calling those updates.
void BM_DispatchOnePercentUpdates(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::Engine eng;
    std::vector<engine::Component*> busy;
    {
        engine::Engine::BuildScope scope(eng);
        for (int i = 0; i < n; ++i) {
            auto* o = eng.CreateObject("o");
            if (i % 100 == 0)
                busy.push_back(o->AddComponent<Busy>());
            else
                o->AddComponent<Quiet>();
        }
    }
    eng.StepFrames(3);
    for (auto _ : state) eng.Step(1.0f / 60);
    bench::Beside(
        state, [&] { eng.Step(1.0f / 60); },
        [&] {
            for (engine::Component* c : busy) c->Update();
        });
}
BENCHMARK(BM_DispatchOnePercentUpdates)->Arg(1000)->Arg(10000)->Arg(100000);
}  // namespace
