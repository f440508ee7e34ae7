#include <benchmark/benchmark.h>

#include <vector>

#include "AllocCounter.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Mixer.h"
#include "engine/core/Engine.h"
#include "framework/audio/EventPaths.h"

namespace {

namespace paths = Velmora_Utils::AudioManagement::EventPaths;

// One second of audio from 32 voices: the main track, the static, the rain, the multitap
// drone, and one-shots fired again as they end. The time per iteration is the fraction of
// real time the mixer needs ("rt_fraction": 0.01 means 1% of one core).
void BM_AudioMixerSecondOf32Voices(benchmark::State& state) {
    auto project = engine::AudioProject::Game();
    engine::Mixer mixer(project);
    std::uint32_t next = 1;
    auto start = [&](int index, bool source) {
        engine::AudioCommand c;
        c.type = engine::AudioCommandType::Start;
        c.instance = next++;
        c.flag = source;
        c.index = static_cast<std::uint16_t>(index);
        mixer.Apply(c);
    };
    const int loops[] = {project->FindEvent(paths::MainTrack), project->FindEvent(paths::TvStatic),
                         project->FindEvent(paths::Rain)};
    const int drone = project->FindSource(paths::MultitapSource);
    const int shots[] = {
        project->FindEvent(paths::NinjaThunder), project->FindEvent(paths::SamuraiSlashHit),
        project->FindEvent(paths::NinjaMultifist), project->FindEvent(paths::SamuraiBlock)};
    for (int i = 0; i < 24; ++i) {
        if (i % 4 == 3)
            start(drone, true);
        else
            start(loops[i % 4], false);
    }
    int shot = 0;
    auto topUp = [&] {
        while (mixer.activeVoices() < 32) start(shots[shot++ % 4], false);
    };
    constexpr int Rate = engine::Mixer::DefaultSampleRate, Chunk = 512;
    std::vector<float> buffer(2 * Chunk);
    topUp();
    std::size_t allocs = 0;  // inside the mixing only: the harness allocates around it
    for (auto _ : state) {
        bench::AllocScope scope;
        for (int done = 0; done < Rate; done += Chunk) {
            topUp();
            mixer.Render(buffer.data(), Chunk);
        }
        allocs += scope.count();
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["rt_fraction"] =
        benchmark::Counter(static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_second_of_audio"] =
        benchmark::Counter(static_cast<double>(allocs) / state.iterations());
}
BENCHMARK(BM_AudioMixerSecondOf32Voices)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
// One-shots through the audio layer on the recording backend without history, as a headless
// run plays them: each frame fires one and ends the frame. Steady state allocates nothing.
void BM_AudioOneShotsPerFrame(benchmark::State& state) {
    engine::Engine eng;
    auto& audio = eng.GetService<engine::AudioSystem>();
    audio.UseRecording();
    audio.recording()->SetKeepHistory(false);
    const std::string path = paths::Step;
    for (int i = 0; i < 600; ++i) {  // every instance of the warm-up has ended
        audio.PlayOneShot(path);
        eng.Step(1.0f / 60);
    }
    bench::AllocScope allocs;
    for (auto _ : state) {
        audio.PlayOneShot(path);
        eng.Step(1.0f / 60);
    }
    state.counters["allocs_per_one_shot"] =
        benchmark::Counter(static_cast<double>(allocs.count()) / state.iterations());
}
BENCHMARK(BM_AudioOneShotsPerFrame);
}  // namespace
