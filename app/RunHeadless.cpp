#include <chrono>
#include <cstdio>
#include <thread>

#include "app/App.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/device/Haptics.h"
#include "engine/net/HttpClient.h"
#include "framework/trace/RunTrace.h"
#include "scenes/autoplay/AutoplayRun.h"

namespace app {

namespace {
// The last run's score upload is still on its way when the last duel ends: the game stands at
// its game-over screen a little longer (a few seconds at most) for what is in flight.
void FinishRequests(engine::Engine& eng) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::seconds(5);
    engine::HttpClient& http = engine::HttpClient::Of(eng);
    while (http.inFlight() > 0 && !eng.stopped() && Clock::now() < until) {
        eng.Step(eng.config().fixedDeltaTime);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
}  // namespace

int RunHeadless(const AppOptions& options) {
    if (!options.screenshot.empty())
        std::fprintf(stderr, "tsubaro: a headless run has no window; --screenshot ignored\n");
    std::unique_ptr<engine::Engine> eng = MakeEngine(options);
    auto& audio = eng->GetService<engine::AudioSystem>();
    if (options.audioWav.empty())
        audio.UseRecording("headless run");
    else if (!audio.RenderToWav(options.audioWav))
        return 1;
    // A long run keeps only the live state of what it would have played.
    if (engine::RecordingAudioBackend* r = audio.recording()) r->SetKeepHistory(false);
    if (engine::RecordingHaptics* h = eng->GetService<engine::Haptics>().recording())
        h->SetKeepHistory(false);
    if (!options.trace.empty() && !Velmora_Utils::RunTrace::Open(options.trace)) {
        std::fprintf(stderr, "error: cannot write the trace file %s\n", options.trace.c_str());
        return 2;
    }
    StartFirstScene(*eng);
    if (!options.autoplay.empty()) {
        // The run's lines are the summaries: the game's chatter goes to --log-file only.
        engine::Debug::SetConsoleLevel(engine::LogLevel::Warning);
        tsubaro::AutoplayOptions play;
        play.mode = *tsubaro::Autoplayer::ParseMode(options.autoplay);
        play.seed = options.seed;
        play.runs = options.runs;
        play.maxTurns = options.maxTurns;
        tsubaro::RunAutoplay(*eng, play, [](const tsubaro::RunSummary& s) {
            std::printf("%s\n", tsubaro::FormatSummary(s).c_str());
            std::fflush(stdout);
        });
        FinishRequests(*eng);
        Velmora_Utils::RunTrace::Close();
        return 0;
    }
    // No player for the duel, but the menu is passed as a player would, so a plain run still
    // reaches a duel.
    tsubaro::Autoplayer menus(*eng, tsubaro::Autoplayer::Mode::Idle, options.seed);
    for (long long f = 0; (options.frames == 0 || f < options.frames) && !eng->stopped(); ++f) {
        menus.BeforeFrame();
        eng->Step(eng->config().fixedDeltaTime);
    }
    std::printf("tsubaro: ran %lld headless frames (seed %u)\n",
                static_cast<long long>(eng->frameCount()), options.seed);
    Velmora_Utils::RunTrace::Close();
    return 0;
}

}  // namespace app
