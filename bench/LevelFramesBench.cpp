#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "QuietGame.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Assets.h"
#include "engine/core/ClassState.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/device/Haptics.h"
#include "scenes/GameScenes.h"
#include "scenes/autoplay/Autoplayer.h"

namespace {

// The first level of a run, from a cold start: the frame that loads the level, the level's
// first frame, and the longest frame after that over its first five seconds. A window at
// 60 Hz drops a frame past 16.7 ms.
void BM_LevelLongestFrameAfterTheFirst(benchmark::State& state) {
    double worst = 0, first = 0, load = 0;
    int worstFrame = 0;
    for (auto _ : state) {
        engine::Engine eng(bench::FreshGame(1));
        tsubaro::RegisterGameScenes(eng);
        eng.GetService<engine::AudioSystem>().UseRecording("benchmark");
        eng.GetService<engine::Haptics>();
        eng.LoadSceneImmediate(tsubaro::kBootScene);
        tsubaro::Autoplayer player(eng, tsubaro::Autoplayer::Mode::Human, 1);
        int levelFrame = -1;
        for (int frame = 0; levelFrame < 300 && frame < 3000; ++frame) {
            const bool inLevel = eng.activeScene().name == "GameLevel";
            player.BeforeFrame();
            const auto t0 = std::chrono::steady_clock::now();
            eng.Step(1.0f / 60);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count();
            if (!inLevel) {
                if (eng.activeScene().name == "GameLevel") load = ms;
                continue;
            }
            ++levelFrame;
            if (levelFrame == 0) {
                first = ms;
            } else if (ms > worst) {
                worst = ms;
                worstFrame = levelFrame + 1;
            }
        }
    }
    state.counters["load_frame_ms"] = load;
    state.counters["first_level_frame_ms"] = first;
    state.counters["longest_later_frame_ms"] = worst;
    state.counters["longest_is_level_frame"] = worstFrame;
    engine::Debug::SetConsole(true);
}
BENCHMARK(BM_LevelLongestFrameAfterTheFirst)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
