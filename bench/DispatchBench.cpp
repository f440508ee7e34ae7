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
// A frame that destroys one object among 100,000 (and makes one, to keep the count), beside
// the same frame destroying nothing.
void BM_DestroyOneAmong100000(benchmark::State& state) {
    engine::Engine eng;
    std::vector<engine::GameObject*> live;
    {
        engine::Engine::BuildScope scope(eng);
        for (int i = 0; i < 100000; ++i) {
            live.push_back(eng.CreateObject("o"));
            live.back()->AddComponent<Quiet>();
        }
    }
    eng.StepFrames(3);
    std::size_t next = 0;
    auto churn = [&] {
        // The oldest goes: the one with everything made after it.
        engine::Destroy(live[next]);
        live[next] = eng.CreateObject("o");
        live[next]->AddComponent<Quiet>();
        next = (next + 1) % live.size();
        eng.Step(1.0f / 60);
    };
    for (auto _ : state) churn();
    bench::Beside(state, churn, [&] { eng.Step(1.0f / 60); });
}
BENCHMARK(BM_DestroyOneAmong100000)->Unit(benchmark::kMicrosecond);
}  // namespace
