#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "AllocCounter.h"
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
        engine::ClassState::ResetAll();
        engine::Assets::Clear();
        engine::Debug::SetConsole(false);
        engine::EngineConfig config;
        config.seed = 1;
        engine::Engine eng(config);
        tsubaro::RegisterGameScenes(eng);
        auto& audio = eng.GetService<engine::AudioSystem>();
        audio.UseRecording("benchmark");
        audio.recording()->SetKeepHistory(false);
        eng.GetService<engine::Haptics>().recording()->SetKeepHistory(false);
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

}  // namespace
