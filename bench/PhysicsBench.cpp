#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "AllocCounter.h"
#include "Baseline.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/TriggerContact.h"

namespace {
struct Listener : engine::Component {
    void OnTriggerEnter2D(const engine::TriggerContact&) override {}
    void OnTriggerStay2D(const engine::TriggerContact&) override {}
    void OnTriggerExit2D(const engine::TriggerContact&) override {}
};

// 1,000 boxes on a 40-wide grid, 1 unit apart; the first 200 placed in 100 overlapping pairs.
void BuildField(engine::Engine& eng) {
    for (int i = 0; i < 1000; ++i) {
        auto* o = eng.CreateObject("c");
        int cell = i < 200 ? i / 2 : i;
        float dx = i < 200 && i % 2 ? 0.2f : 0;
        o->transform().SetLocalPosition({(cell % 40) * 1.0f + dx, (cell / 40) * 1.0f, 0});
        o->AddComponent<Listener>();
        o->AddComponent<engine::BoxCollider2D>()->size = {0.5f, 0.5f};
    }
}

void Report(benchmark::State& state, std::size_t allocs) {
    state.counters["allocs_per_step"] =
        benchmark::Counter(static_cast<double>(allocs) / state.iterations());
}

// One fixed step of a still field: 1,000 colliders, 100 pairs staying in contact.
void BM_PhysicsStep1000Colliders100Pairs(benchmark::State& state) {
    engine::Engine eng;
    BuildField(eng);
    auto& physics = eng.GetService<engine::Physics2D>();
    for (int i = 0; i < 3; ++i) physics.FixedStep(1.0f / 60);  // steady state
    if (physics.overlapCount() != 100) state.SkipWithError("the field should hold 100 pairs");
    bench::AllocScope allocs;
    for (auto _ : state) physics.FixedStep(1.0f / 60);
    Report(state, allocs.count());
}
BENCHMARK(BM_PhysicsStep1000Colliders100Pairs);

// The same field with the finger point sweeping across it, entering and leaving boxes.
void BM_PhysicsStepWithMovingFinger(benchmark::State& state) {
    engine::Engine eng;
    BuildField(eng);
    auto* finger = eng.CreateObject("finger");
    finger->layer = 9;
    finger->AddComponent<engine::CircleCollider2D>()->radius = 0.1f;
    auto& physics = eng.GetService<engine::Physics2D>();
    auto place = [&](int step) {
        float x = static_cast<float>(step % 400) * 0.1f;
        finger->transform().SetLocalPosition({x, 10.0f, 0});
    };
    int step = 0;
    for (; step < 400; ++step) {  // one full sweep: every buffer has grown to its size
        place(step);
        physics.FixedStep(1.0f / 60);
    }
    bench::AllocScope allocs;
    for (auto _ : state) {
        place(step++);
        physics.FixedStep(1.0f / 60);
    }
    Report(state, allocs.count());
}
BENCHMARK(BM_PhysicsStepWithMovingFinger);
// One fixed step of N still boxes in a square grid (range 0) or a column (range 1), each
// touching its neighbours, beside a plain sort of N floats: the N log N floor.
void BM_PhysicsStepLayout(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool column = state.range(1) == 1;
    engine::Engine eng;
    int side = 1;
    while (side * side < n) ++side;
    for (int i = 0; i < n; ++i) {
        auto* o = eng.CreateObject("c");
        float x = column ? 0 : static_cast<float>(i % side) * 0.9f;
        float y = column ? static_cast<float>(i) * 0.9f : static_cast<float>(i / side) * 0.9f;
        o->transform().SetLocalPosition({x, y, 0});
        o->AddComponent<Listener>();
        o->AddComponent<engine::BoxCollider2D>()->size = {1, 1};
    }
    auto& physics = eng.GetService<engine::Physics2D>();
    for (int i = 0; i < 3; ++i) physics.FixedStep(1.0f / 60);
    for (auto _ : state) physics.FixedStep(1.0f / 60);
    std::vector<float> keys(static_cast<std::size_t>(n)), work;
    for (int i = 0; i < n; ++i)
        keys[static_cast<std::size_t>(i)] = static_cast<float>((i * 7919) % n);
    bench::Beside(
        state, [&] { physics.FixedStep(1.0f / 60); },
        [&] {
            work = keys;
            std::sort(work.begin(), work.end());
            benchmark::DoNotOptimize(work.data());
        });
    state.counters["pairs"] = static_cast<double>(physics.overlapCount());
    state.counters["ns_per_collider"] = state.counters["engine_ns"] / n;
}
BENCHMARK(BM_PhysicsStepLayout)
    ->ArgsProduct({{256, 1024, 4096}, {0, 1}})
    ->ArgNames({"n", "column"})
    ->Unit(benchmark::kMicrosecond);
}  // namespace
