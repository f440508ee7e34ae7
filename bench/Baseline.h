#pragma once
#include <benchmark/benchmark.h>

#include <chrono>

namespace bench {

// Nanoseconds per call of fn, over enough calls to last about 20 ms.
template <class Fn>
double NsPerCall(Fn&& fn) {
    using Clock = std::chrono::steady_clock;
    long calls = 0;
    const auto t0 = Clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    };
    do {
        for (int i = 0; i < 16; ++i) fn();
        calls += 16;
    } while (elapsed() < 2e7);
    return elapsed() / static_cast<double>(calls);
}

// Puts the engine's figure beside the one of a plain loop doing the same work, both measured
// in this run, so a noisy machine moves both alike.
template <class Engine, class Plain>
void Beside(benchmark::State& state, Engine&& engine, Plain&& plain) {
    const double e = NsPerCall(engine);
    const double p = NsPerCall(plain);
    state.counters["engine_ns"] = e;
    state.counters["baseline_ns"] = p;
    state.counters["x_baseline"] = p > 0 ? e / p : 0;
}

}  // namespace bench
