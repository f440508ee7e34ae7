#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <thread>

#include "app/App.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/device/Haptics.h"
#include "engine/net/HttpClient.h"
#include "framework/recording/RunRecorder.h"
#include "online/seasons/ScoreUpload.h"
#include "scenes/autoplay/AutoplayRun.h"

namespace app {

namespace {
// What the run wrote besides its summaries: 1 when a file is not what the run produced.
int FinishFiles(const AppOptions& options, engine::AudioSystem& audio) {
    int code = 0;
    if (!CloseTraceFile(options)) code = 1;
    if (!options.audioWav.empty()) {
        const bool written = audio.FinishWav();
        if (!written) {
            std::fprintf(stderr, "tsubaro: error: the sound file %s could not be written: %s\n",
                         options.audioWav.c_str(), audio.wav().error().c_str());
            code = 1;
        } else if (audio.wav().limitReached()) {
            std::fprintf(stderr,
                         "tsubaro: error: the sound file %s stops at the WAV format's limit of "
                         "4 GiB; the rest of the run's sound is not in it\n",
                         options.audioWav.c_str());
            code = 1;
        }
    }
    return code;
}

// The last run's score upload is still on its way when the last duel ends: the game stands at
// its game-over screen a little longer (a few seconds at most) for what is in flight.
void FinishRequests(engine::Engine& eng) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::seconds(5);
    engine::HttpClient& http = engine::HttpClient::Of(eng);
    // An upload waiting for the first start's tag registration has no request out yet.
    while ((http.inFlight() > 0 || Velmora::Tsubaro::ScoreUploadInFlight()) && !eng.stopped() &&
           Clock::now() < until) {
        eng.Step(eng.config().fixedDeltaTime);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
}  // namespace

int RunHeadless(const AppOptions& options) {
    if (!options.screenshot.empty())
        std::fprintf(stderr, "tsubaro: a headless run has no window; --screenshot ignored\n");
    // The run's lines are the summaries: the game's chatter, from its start on, goes to
    // --log-file only.
    if (!options.autoplay.empty()) engine::Debug::SetConsoleLevel(engine::LogLevel::Warning);
    // A trace that cannot be written is the command line's fault: said before the run starts.
    if (!OpenTraceFile(options)) return 2;
    std::unique_ptr<engine::Engine> eng = MakeEngine(options);
    if (!StartRecording(*eng, options)) return 2;
    auto& audio = eng->GetService<engine::AudioSystem>();
    if (options.audioWav.empty())
        audio.UseRecording("headless run");
    else if (!audio.RenderToWav(options.audioWav))
        return 1;  // the audio system has said why
    // A long run keeps only the live state of what it would have played.
    if (engine::RecordingAudioBackend* r = audio.recording()) r->SetKeepHistory(false);
    if (engine::RecordingHaptics* h = eng->GetService<engine::Haptics>().recording())
        h->SetKeepHistory(false);
    StartFirstScene(*eng);
    if (!options.autoplay.empty()) {
        tsubaro::AutoplayOptions play;
        play.mode = *tsubaro::Autoplayer::ParseMode(options.autoplay);
        play.seed = options.seed;
        play.runs = options.runs;
        play.maxTurns = options.maxTurns;
        // A run that never ends (a perfect player) stops at the cap; one that stops answering
        // at a turn ends by itself, however far that turn is.
        if (options.maxTurns > 0) play.maxFramesPerRun = std::numeric_limits<int>::max();
        const int cap = play.maxFramesPerRun;
        tsubaro::RunAutoplay(*eng, play, [cap](const tsubaro::RunSummary& s) {
            std::printf("%s\n", tsubaro::FormatSummary(s).c_str());
            if (!s.gameOver && s.frames >= cap)
                std::printf(
                    "tsubaro: run %d reached the cap of %d frames (an hour of play) "
                    "before game over; --max-turns lifts it\n",
                    s.run, cap);
            std::fflush(stdout);
        });
        // The last duel ends where the player stopped, not while the uploads finish.
        if (auto& recorder = Velmora_Utils::RunRecorder::Of(*eng); recorder.recording())
            recorder.EndRun(false);
        FinishRequests(*eng);
        const int recorded = FinishRecording(*eng, options);
        return std::max(FinishFiles(options, audio), recorded);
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
    const int recorded = FinishRecording(*eng, options);
    return std::max(FinishFiles(options, audio), recorded);
}

}  // namespace app
