#include "app/Replay.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/App.h"
#include "duel/TimeController.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/DataFolders.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/device/Haptics.h"
#include "engine/platform/WindowInput.h"
#include "engine/storage/Settings.h"
#include "framework/config/GameConfig.h"
#include "framework/recording/BuildId.h"
#include "framework/recording/RunRecorder.h"
#include "framework/recording/RunRecording.h"
#include "framework/recording/RunReplay.h"
#include "framework/trace/RunTrace.h"
#include "scenes/Scenes.h"
#include "scenes/autoplay/AutoplayRun.h"

namespace app {

using Velmora_Utils::RunRecording;

// Reads no more than a recording can be, so a huge file is refused before it is read.
bool ReadRecordings(const std::string& path, std::vector<RunRecording>& runs, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "the recording " + path + " cannot be read";
        return false;
    }
    std::vector<std::uint8_t> bytes;
    bytes.resize(Velmora_Utils::RunFormat::kMaxFileBytes + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) {
        error = "the recording " + path + " cannot be read";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > Velmora_Utils::RunFormat::kMaxFileBytes) {
        error = "the recording is larger than any run of this game";
        return false;
    }
    if (!Velmora_Utils::DecodeRuns(bytes, runs, error)) return false;
    for (const RunRecording& run : runs)
        if (run.header.build != Velmora_Utils::DuelBuildId()) {
            error = "the recording was made by another build of the game";
            return false;
        }
    return true;
}

std::string ReplaySummary(int number, const Velmora_Utils::ReplayReport& r) {
    tsubaro::RunSummary s;
    s.run = number;
    s.score = r.score;
    s.samuraiDefeated = Velmora::Tsubaro::TimeController::m_rounds - 1;
    s.turnReached = Velmora::Tsubaro::TimeController::m_rounds;
    s.frames = r.frames;
    s.gameOver = r.gameOver;
    return tsubaro::FormatSummary(s);
}

namespace {

// A headless engine for replays: the recording audio and vibration backends, no window, and
// the first scene, which makes what persists and moves on to the duel.
std::unique_ptr<engine::Engine> MakeReplayEngine(const AppOptions& options) {
    if (!options.configFile.empty()) Velmora_Utils::GameConfig::UseFile(options.configFile);
    // A replay talks to no one: it uploads nothing and asks for no season.
    Velmora_Utils::GameConfig::UseNoOnline();
    auto eng = std::make_unique<engine::Engine>(engine::EngineConfig{});
    // Nor does it keep anything: the player's own scores stay as they are.
    eng->SetSettings(engine::Settings::InMemory());
    scenes::RegisterScenes(*eng);
    // The first scene moves on to the duel, which the recording starts as it was.
    scenes::SetBootNextScene(Velmora_Utils::RunRecorder::Of(*eng).duel().scene);
    auto& audio = eng->GetService<engine::AudioSystem>();
    audio.UseRecording("replay");
    if (engine::RecordingAudioBackend* r = audio.recording()) r->SetKeepHistory(false);
    if (engine::RecordingHaptics* h = eng->GetService<engine::Haptics>().recording())
        h->SetKeepHistory(false);
    StartFirstScene(*eng);
    return eng;
}

std::string Json(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

int VerifyFailed(const std::string& why) {
    std::printf("%s\n", Json({{"ok", false}, {"error", why}}).c_str());
    return 1;
}
}  // namespace

bool StartRecording(engine::Engine& eng, const AppOptions& options) {
    if (options.record.empty()) return true;
    std::string why;
    if (Velmora_Utils::RunRecorder::Of(eng).RecordTo(options.record, why)) return true;
    std::fprintf(stderr, "tsubaro: error: cannot write the recording %s: %s\n",
                 options.record.c_str(), why.c_str());
    return false;
}

int FinishRecording(engine::Engine& eng, const AppOptions& options) {
    auto& recorder = Velmora_Utils::RunRecorder::Of(eng);
    if (recorder.recording()) recorder.EndRun(false);
    std::string why;
    if (recorder.CloseFile(&why) || options.record.empty()) return 0;
    std::fprintf(stderr, "tsubaro: error: the recording %s could not be written: %s\n",
                 options.record.c_str(), why.c_str());
    return 1;
}

int VerifyRun(const AppOptions& options) {
    engine::Debug::SetConsoleLevel(engine::LogLevel::Error);
    std::vector<RunRecording> runs;
    std::string error;
    if (!ReadRecordings(options.verifyRun, runs, error)) return VerifyFailed(error);
    if (runs.size() != 1)
        return VerifyFailed("the file holds " + std::to_string(runs.size()) +
                            " recorded duels; a verification takes one");
    const RunRecording& run = runs.front();
    if (std::string where; !engine::DataRootFound(&where))
        return VerifyFailed("the game's data files are not installed");
    // A damaged data file would replay another duel: it is said, on standard error too.
    if (!CheckDataAssets(options)) return VerifyFailed("the game's data files are damaged");
    std::unique_ptr<engine::Engine> eng = MakeReplayEngine(options);
    Velmora_Utils::RunReplay replay(*eng, run);
    if (!replay.Begin(error)) return VerifyFailed(error);
    // The cameras are fitted to the screen the duel was played on, as its window fitted them.
    auto fit = [&eng](engine::Vec2 size) { engine::FitScreen(*eng, size); };
    while (!replay.done())
        if (!replay.PlayFrame(error, fit)) return VerifyFailed(error);
    if (!replay.allPlayed()) return VerifyFailed("the recording goes on after the game has quit");
    const Velmora_Utils::ReplayReport r = replay.Finish();
    const Velmora_Utils::RunHeader& h = run.header;
    nlohmann::ordered_json j = {{"ok", true},
                                {"build", h.build},
                                {"season", h.season},
                                {"currentSeason", h.currentSeason},
                                {"tag", h.tag},
                                {"ticket", h.ticket},
                                {"seed", h.seed},
                                {"score", r.score},
                                {"gameOver", r.gameOver},
                                {"frames", r.frames},
                                {"steppedSeconds", r.steppedSeconds},
                                {"measuredSeconds", r.measuredSeconds},
                                {"clampViolations", r.clampViolations},
                                {"fastestReactionSeconds", r.fastestReactionSeconds}};
    std::printf("%s\n", Json(j).c_str());
    return 0;
}

int ReplayHeadless(const AppOptions& options) {
    engine::Debug::SetConsoleLevel(engine::LogLevel::Warning);
    std::vector<RunRecording> runs;
    std::string error;
    if (!ReadRecordings(options.replay, runs, error)) {
        std::fprintf(stderr, "tsubaro: error: %s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<engine::Engine> eng = MakeReplayEngine(options);
    // The trace holds the duels' frames only, numbered as they were when recorded.
    if (!options.trace.empty() && !Velmora_Utils::RunTrace::Open(options.trace)) {
        std::fprintf(stderr, "tsubaro: error: cannot write the trace file %s\n",
                     options.trace.c_str());
        return 2;
    }
    if (!StartRecording(*eng, options)) return 2;
    int code = 0;
    int number = 0;
    for (const RunRecording& run : runs) {
        Velmora_Utils::RunReplay replay(*eng, run);
        bool ok = replay.Begin(error);
        auto fit = [&eng](engine::Vec2 size) { engine::FitScreen(*eng, size); };
        while (ok && !replay.done()) ok = replay.PlayFrame(error, fit);
        const Velmora_Utils::ReplayReport r = replay.Finish();
        if (!ok) {
            std::fprintf(stderr, "tsubaro: error: duel %d of the recording: %s\n", number + 1,
                         error.c_str());
            code = 1;
            break;
        }
        std::printf("%s\n", ReplaySummary(++number, r).c_str());
        // As the recorded run said it, when it stopped at the cap.
        if (!r.gameOver && r.frames >= Velmora_Utils::RunFormat::kMaxFrames)
            std::printf(
                "tsubaro: run %d reached the cap of %lld frames (an hour of play) before game "
                "over; --max-turns lifts it\n",
                number, static_cast<long long>(Velmora_Utils::RunFormat::kMaxFrames));
        std::fflush(stdout);
    }
    if (FinishRecording(*eng, options) != 0) code = 1;
    std::string why;
    if (!options.trace.empty() && !Velmora_Utils::RunTrace::Close(&why)) {
        std::fprintf(stderr, "tsubaro: error: the trace file %s could not be written: %s\n",
                     options.trace.c_str(), why.c_str());
        code = 1;
    }
    return code;
}

}  // namespace app
