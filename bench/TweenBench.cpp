#include <benchmark/benchmark.h>

#include <vector>

#include "AllocCounter.h"
#include "engine/core/Engine.h"
#include "engine/tween/TweenService.h"

namespace {

using engine::Engine;
using engine::GameObject;
using engine::TweenService;

constexpr int kTweens = 10000;
constexpr float kFrame = 1.0f / 60;

void ReportAllocations(benchmark::State& state, const bench::AllocScope& allocs) {
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs.count()) / state.iterations());
}

// One frame of 10,000 endless local-position tweens, one per object.
void BM_TweenFrameOf10000Transforms(benchmark::State& state) {
    Engine eng;
    auto& tw = eng.GetService<TweenService>();
    for (int i = 0; i < kTweens; ++i) {
        GameObject* o = eng.CreateObject("o");
        tw.LocalMove(o, {1, 2, 0}, 0.5f + 0.0001f * i).SetLoops(-1, engine::LoopType::Yoyo);
    }
    eng.StepFrames(10);  // steady state
    bench::AllocScope allocs;
    for (auto _ : state) eng.Step(kFrame);
    ReportAllocations(state, allocs);
    state.counters["tweens"] = static_cast<double>(tw.count());
}
BENCHMARK(BM_TweenFrameOf10000Transforms);

// One frame of 10,000 endless float tweens through a getter and a setter, each with an update
// callback: the cost of the generic path.
void BM_TweenFrameOf10000FloatsWithCallbacks(benchmark::State& state) {
    Engine eng;
    auto& tw = eng.GetService<TweenService>();
    GameObject* owner = eng.CreateObject("owner");
    std::vector<float> values(kTweens, 0.0f);
    float sum = 0;
    for (int i = 0; i < kTweens; ++i) {
        float* v = &values[i];
        tw.FloatTo(
              owner, [v] { return *v; }, [v](float x) { *v = x; }, 1, 0.25f)
            .SetLoops(-1, engine::LoopType::Restart)
            .SetEase(engine::Ease::InOutSine)
            .OnUpdate([v, &sum] { sum += *v; });
    }
    eng.StepFrames(10);
    bench::AllocScope allocs;
    for (auto _ : state) eng.Step(kFrame);
    benchmark::DoNotOptimize(sum);
    ReportAllocations(state, allocs);
}
BENCHMARK(BM_TweenFrameOf10000FloatsWithCallbacks);

// One frame of 10,000 endless position shakes.
void BM_TweenFrameOf10000Shakes(benchmark::State& state) {
    Engine eng;
    auto& tw = eng.GetService<TweenService>();
    for (int i = 0; i < kTweens; ++i)
        tw.ShakePosition(eng.CreateObject("o"), 1, 0.3f, 50).SetLoops(-1);
    eng.StepFrames(10);
    bench::AllocScope allocs;
    for (auto _ : state) eng.Step(kFrame);
    ReportAllocations(state, allocs);
}
BENCHMARK(BM_TweenFrameOf10000Shakes);

// 10,000 tweens of 1 to 2 s that each make their successor as they complete: about 110 die and
// are born every frame, reusing freed slots.
struct Relay {
    TweenService* tw;
    GameObject* o;
    float duration;
    int legs = 0;
    void Next() {
        Relay* self = this;
        tw->LocalMoveX(o, static_cast<float>(++legs % 2), duration).OnComplete([self] {
            self->Next();
        });
    }
};

void BM_TweenFrameOf10000WithTurnover(benchmark::State& state) {
    Engine eng;
    auto& tw = eng.GetService<TweenService>();
    std::vector<Relay> relays;
    relays.reserve(kTweens);
    for (int i = 0; i < kTweens; ++i) {
        relays.push_back({&tw, eng.CreateObject("o"), 1 + 0.0001f * i});
        relays.back().Next();
    }
    eng.StepFrames(180);  // every relay has turned over at least once
    bench::AllocScope allocs;
    for (auto _ : state) eng.Step(kFrame);
    ReportAllocations(state, allocs);
    state.counters["tweens"] = static_cast<double>(tw.count());
}
BENCHMARK(BM_TweenFrameOf10000WithTurnover);

}  // namespace
