#include <benchmark/benchmark.h>
#include <malloc.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#define CALLGRIND_TOGGLE_COLLECT ((void)0)
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "Baseline.h"
#include "QuietGame.h"
#include "duel/TimeController.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/Assets.h"
#include "engine/core/ClassState.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/device/Haptics.h"
#include "scenes/GameScenes.h"
#include "scenes/autoplay/Autoplayer.h"
#include "scenes/level/LevelAssets.h"

namespace {

// Resident and peak resident memory of this process, in MiB.
double StatusMiB(const char* field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size())) / 1024;
    return 0;
}

// Bytes the allocator has handed out and not had back, in MiB.
double HeapMiB() {
    return static_cast<double>(mallinfo2().uordblks) / (1024 * 1024);
}

// Headless perfect autoplay over 10,000 turns: simulated frames per second, and memory at the
// first and the last thousandth turn (no growth means no leak per turn).
void BM_PerfectAutoplay10000Turns(benchmark::State& state) {
    using Velmora::Tsubaro::TimeController;
    for (auto _ : state) {
        engine::Engine eng(bench::FreshGame(1));
        tsubaro::RegisterGameScenes(eng);
        auto& audio = bench::RecordWithoutHistory(eng);
        eng.LoadSceneImmediate(tsubaro::kBootScene);
        tsubaro::Autoplayer player(eng, tsubaro::Autoplayer::Mode::Perfect, 1);
        long long frames = 0;
        double rssAt1000 = 0;
        std::size_t allocsAt1000 = 0;
        long long framesAt1000 = 0;
        auto start = std::chrono::steady_clock::now();
        while (TimeController::m_rounds <= (std::getenv("TSUBARO_BENCH_TURNS")
                                                ? std::atoi(std::getenv("TSUBARO_BENCH_TURNS"))
                                                : 10000) &&
               !player.gameOverShowing()) {
            player.BeforeFrame();
            eng.Step(1.0f / 60);
            ++frames;
            if (rssAt1000 == 0 && TimeController::m_rounds == 1000) {
                rssAt1000 = StatusMiB("VmRSS:");
                allocsAt1000 = bench::AllocationsSoFar();
                framesAt1000 = frames;
                state.counters["objects_turn1000"] = static_cast<double>(eng.objects().size());
                state.counters["heap_turn1000_MiB"] = HeapMiB();
                state.counters["audio_instances_turn1000"] =
                    static_cast<double>(audio.instanceCount());
            }
        }
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["objects_end"] = static_cast<double>(eng.objects().size());
        state.counters["heap_end_MiB"] = HeapMiB();
        state.counters["audio_instances_end"] = static_cast<double>(audio.instanceCount());
        state.counters["turns"] = TimeController::m_rounds - 1;
        state.counters["lives_left"] = tsubaro::LevelAssets::Get().livesLeft.value;
        state.counters["frames"] = static_cast<double>(frames);
        state.counters["sim_fps"] = static_cast<double>(frames) / seconds;
        state.counters["rss_turn1000_MiB"] = rssAt1000;
        state.counters["rss_end_MiB"] = StatusMiB("VmRSS:");
        state.counters["peak_MiB"] = StatusMiB("VmHWM:");
        state.counters["allocs_per_frame_after_turn1000"] =
            static_cast<double>(bench::AllocationsSoFar() - allocsAt1000) /
            static_cast<double>(frames - framesAt1000);
    }
    engine::Debug::SetConsole(true);
}
BENCHMARK(BM_PerfectAutoplay10000Turns)->Iterations(1)->Unit(benchmark::kSecond);

// The work of one steady duel frame written by hand: 11 eased tweens, 15 animators, 48 view
// tests and 7 petal moves. What the engine's frame is measured against.
struct PlainFrame {
    struct Tween {
        float from[3], to[3], out[3], elapsed, duration;
    } tweens[11];
    struct Anim {
        float time, frameTime;
        int frame, frames, changes;
    } anims[15];
    struct Box {
        float x, y, sx, sy, angle, w, h;
    } boxes[48];
    struct Petal {
        float x, y, vx, vy, spin, angle;
    } petals[7];
    float view[4] = {-2.8f, -5, 5.6f, 10};
    int seen = 0;

    PlainFrame() {
        for (int i = 0; i < 11; ++i)
            tweens[i] = {{0, 0, 0}, {1.0f * i, 2, 0}, {}, 0, 0.5f + 0.1f * i};
        for (int i = 0; i < 15; ++i) anims[i] = {0, 1.0f / 12, 0, 4 + i % 5, 0};
        for (int i = 0; i < 48; ++i)
            boxes[i] = {0.2f * i - 4, 0.3f * i - 6, 1, 1, 0.1f * i, 0.5f, 0.8f};
        for (int i = 0; i < 7; ++i) petals[i] = {0.5f * i, 5, -0.3f, -1, 40, 0};
    }
    void Step(float dt) {
        for (Tween& t : tweens) {
            t.elapsed = std::fmod(t.elapsed + dt, t.duration);
            float k = t.elapsed / t.duration;
            k = 1 - (1 - k) * (1 - k);  // out-quad
            for (int a = 0; a < 3; ++a) t.out[a] = t.from[a] + (t.to[a] - t.from[a]) * k;
        }
        for (Anim& a : anims) {
            a.time += dt;
            int f = static_cast<int>(a.time / a.frameTime) % a.frames;
            if (f != a.frame) {
                a.frame = f;
                ++a.changes;
            }
        }
        seen = 0;
        for (const Box& b : boxes) {
            float c = std::cos(b.angle), sn = std::sin(b.angle);
            float hw = (std::fabs(c * b.w * b.sx) + std::fabs(sn * b.h * b.sy)) / 2;
            float hh = (std::fabs(sn * b.w * b.sx) + std::fabs(c * b.h * b.sy)) / 2;
            seen += b.x + hw > view[0] && b.x - hw < view[0] + view[2] && b.y + hh > view[1] &&
                    b.y - hh < view[1] + view[3];
        }
        for (Petal& p : petals) {
            p.x += p.vx * dt;
            p.y += p.vy * dt;
            p.angle += p.spin * dt;
        }
        benchmark::DoNotOptimize(this);
    }
};

// The steady duel frame (headless perfect autoplay, seed 2), beside the hand-written loop of
// the same work. Frames are timed one by one; the median is the steady frame, as turn changes
// are rare among them. Allocations are counted per frame and per turn.
//
// Under callgrind started with --collect-atstart=no, only the engine's steady frames are
// counted: a figure of instructions that a noisy machine does not move.
void BM_SteadyDuelFrame(benchmark::State& state) {
    using Velmora::Tsubaro::TimeController;
    for (auto _ : state) {
        engine::Engine eng(bench::FreshGame(2));
        tsubaro::RegisterGameScenes(eng);
        bench::RecordWithoutHistory(eng);
        eng.LoadSceneImmediate(tsubaro::kBootScene);
        tsubaro::Autoplayer player(eng, tsubaro::Autoplayer::Mode::Perfect, 2);
        using Clock = std::chrono::steady_clock;
        std::vector<double> ns, plainNs1;
        ns.reserve(1 << 20);
        plainNs1.reserve(1 << 20);
        PlainFrame plainNow;
        long long framesWithAllocs = 0, steadyFramesWithAllocs = 0, frames = 0;
        std::size_t allocsFrom = 0, stepAllocs = 0;
        int turnsFrom = 0, lastTurnWithSteadyAllocs = 0;
        int lastRound = TimeController::m_rounds;
        constexpr int kFirstTurn = 5, kLastTurn = 305;
        while (TimeController::m_rounds <= kLastTurn && !player.gameOverShowing()) {
            player.BeforeFrame();
            // TSUBARO_ALLOC_SITES=N prints where the frames of turn N allocate; "all" prints
            // those of every counted turn. Each allocating frame ends with a line that says whether
            // it was a steady frame or a turn change.
            static const char* sitesEnv = std::getenv("TSUBARO_ALLOC_SITES");
            static const bool sitesAll = sitesEnv && std::string(sitesEnv) == "all";
            static const int sitesTurn = sitesEnv ? std::atoi(sitesEnv) : 0;
            const bool sites = (sitesAll && turnsFrom != 0) ||
                               (sitesTurn && TimeController::m_rounds == sitesTurn);
            bench::PrintAllocationSites(sites);
            const std::size_t a0 = bench::AllocationsSoFar();
            static const bool underValgrind = RUNNING_ON_VALGRIND;
            const bool counted =
                underValgrind && turnsFrom != 0 && TimeController::m_rounds == lastRound;
            if (counted) CALLGRIND_TOGGLE_COLLECT;
            const auto t0 = Clock::now();
            eng.Step(1.0f / 60);
            const auto t1 = Clock::now();
            if (counted) CALLGRIND_TOGGLE_COLLECT;
            // The plain loop timed the same way right after, so both meet the same machine.
            plainNow.Step(1.0f / 60);
            const auto t2 = Clock::now();
            bench::PrintAllocationSites(false);
            const std::size_t made = bench::AllocationsSoFar() - a0;
            const int round = TimeController::m_rounds;
            if (sites && made)
                std::fprintf(stderr, "=== frame of turn %d: %zu allocations, %s\n", round, made,
                             round == lastRound ? "steady" : "turn change");
            if (round == kFirstTurn && turnsFrom == 0) {
                turnsFrom = round;
                allocsFrom = bench::AllocationsSoFar();
            }
            if (turnsFrom != 0) {
                ++frames;
                stepAllocs += made;
                ns.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
                plainNs1.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count());
                if (made) {
                    ++framesWithAllocs;
                    if (round == lastRound) {
                        ++steadyFramesWithAllocs;
                        lastTurnWithSteadyAllocs = round;
                    }
                }
            }
            lastRound = round;
        }
        const int turns = TimeController::m_rounds - turnsFrom;
        std::nth_element(ns.begin(), ns.begin() + ns.size() / 2, ns.end());
        const double median = ns[ns.size() / 2];
        PlainFrame plain;
        const double plainNs = bench::NsPerCall([&] { plain.Step(1.0f / 60); });
        // Each frame's time holds one reading of the clock; the plain loop's, timed over many
        // calls, holds none. The median of empty readings says what that costs.
        std::vector<double> empty(ns.size() < 20000 ? ns.size() : 20000);
        for (double& e : empty) {
            const auto t0 = Clock::now();
            const auto t1 = Clock::now();
            e = std::chrono::duration<double, std::nano>(t1 - t0).count();
        }
        std::nth_element(empty.begin(), empty.begin() + empty.size() / 2, empty.end());
        const double timerNs = empty[empty.size() / 2];
        state.counters["engine_ns"] = median;
        state.counters["baseline_ns"] = plainNs;
        state.counters["x_baseline"] = median / plainNs;
        std::nth_element(plainNs1.begin(), plainNs1.begin() + plainNs1.size() / 2, plainNs1.end());
        const double plainMedian = plainNs1[plainNs1.size() / 2];
        state.counters["timer_ns"] = timerNs;
        // Frame by frame, each side less its clock reading.
        state.counters["baseline_frame_ns"] = plainMedian;
        state.counters["x_frame_by_frame"] = (median - timerNs) / (plainMedian - timerNs);
        state.counters["turns"] = turns;
        state.counters["frames"] = static_cast<double>(frames);
        // The frames' own, the autoplayer's planning left out.
        state.counters["allocs_per_turn"] = static_cast<double>(stepAllocs) / turns;
        state.counters["allocs_per_turn_with_player"] =
            static_cast<double>(bench::AllocationsSoFar() - allocsFrom) / turns;
        state.counters["frames_with_allocs"] = static_cast<double>(framesWithAllocs);
        state.counters["steady_frames_with_allocs"] = static_cast<double>(steadyFramesWithAllocs);
        // The last turn whose steady frames allocate: what a run asks the heap for the first
        // time it meets a thing dies out early; a late turn here is a cost that came back.
        state.counters["last_turn_with_steady_allocs"] = lastTurnWithSteadyAllocs;
    }
    engine::Debug::SetConsole(true);
}
BENCHMARK(BM_SteadyDuelFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
