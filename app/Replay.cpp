#include "app/Replay.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
#include "engine/core/ClassState.h"
#include "engine/core/DataFolders.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/StartupTrace.h"
#include "engine/device/Haptics.h"
#include "engine/platform/WindowInput.h"
#include "engine/storage/Settings.h"
#include "framework/config/GameConfig.h"
#include "framework/recording/BuildId.h"
#include "framework/recording/RunRecorder.h"
#include "framework/recording/RunRecording.h"
#include "framework/recording/RunReplay.h"
#include "scenes/Scenes.h"
#include "scenes/autoplay/AutoplayRun.h"

namespace app {

using Velmora_Utils::RunRecording;

namespace {

// A recording's bytes as the game accepts them: its duels, all of this build.
bool DecodeRecordings(const std::vector<std::uint8_t>& bytes, std::vector<RunRecording>& runs,
                      std::string& error) {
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

}  // namespace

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
    return DecodeRecordings(bytes, runs, error);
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

std::string Failed(const std::string& why) {
    return Json({{"ok", false}, {"error", why}});
}

// Whether the data files are there and whole; empty when they are, else the answer to every
// verification. A damaged data file would replay another duel.
std::string DataProblem(const AppOptions& options) {
    if (std::string where; !engine::DataRootFound(&where))
        return Failed("the game's data files are not installed");
    if (!CheckDataAssets(options)) return Failed("the game's data files are damaged");
    return {};
}

// The answer for one recording, on data already checked: the replay starts from the class-wide
// values of a fresh process and a fresh engine, so what an earlier run left changes nothing.
std::string VerifyOne(const AppOptions& options, std::vector<RunRecording> runs) {
    if (runs.size() != 1)
        return Failed("the file holds " + std::to_string(runs.size()) +
                      " recorded duels; a verification takes one");
    engine::ClassState::ResetAll();
    const RunRecording& run = runs.front();
    std::string error;
    std::unique_ptr<engine::Engine> eng = MakeReplayEngine(options);
    engine::StartupTrace::Mark("verify: engine made");
    Velmora_Utils::RunReplay replay(*eng, run);
    if (!replay.Begin(error)) return Failed(error);
    // The cameras are fitted to the screen the duel was played on, as its window fitted them.
    auto fit = [&eng](engine::Vec2 size) { engine::FitScreen(*eng, size); };
    while (!replay.done())
        if (!replay.PlayFrame(error, fit)) return Failed(error);
    if (!replay.allPlayed()) return Failed("the recording goes on after the game has quit");
    const Velmora_Utils::ReplayReport r = replay.Finish();
    engine::StartupTrace::Mark("verify: replayed");
    const Velmora_Utils::RunHeader& h = run.header;
    return Json({{"ok", true},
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
                 {"fastestReactionSeconds", r.fastestReactionSeconds}});
}

bool ReadAll(int fd, void* into, std::size_t size) {
    auto* at = static_cast<std::uint8_t*>(into);
    while (size > 0) {
        const ssize_t n = ::read(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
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
    std::string error, line;
    if (!ReadRecordings(options.verifyRun, runs, error))
        line = Failed(error);
    else if (runs.size() == 1)
        line = DataProblem(options);
    engine::StartupTrace::Mark("verify: data checked");
    if (line.empty()) line = VerifyOne(options, std::move(runs));
    std::printf("%s\n", line.c_str());
    return line.starts_with(R"({"ok":true)") ? 0 : 1;
}

int VerifyRuns(const AppOptions& options) {
    engine::Debug::SetConsoleLevel(engine::LogLevel::Error);
    // The answers have a descriptor of their own: whatever else would reach standard output
    // goes nowhere, and cannot be taken for the next run's answer.
    const int answers = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (answers < 0 || devNull < 0 || ::dup2(devNull, STDOUT_FILENO) < 0) return 1;
    ::close(devNull);
    const std::string problem = DataProblem(options);
    std::vector<std::uint8_t> bytes;
    for (long long number = 1;; ++number) {
        std::uint8_t size[4];
        if (!ReadAll(STDIN_FILENO, size, sizeof size)) return 0;  // the service is done
        const std::uint32_t length =
            size[0] | size[1] << 8 | size[2] << 16 | static_cast<std::uint32_t>(size[3]) << 24;
        // One byte past the largest recording is enough to refuse it; the rest is skipped.
        bytes.resize(std::min<std::size_t>(length, Velmora_Utils::RunFormat::kMaxFileBytes + 1));
        if (!ReadAll(STDIN_FILENO, bytes.data(), bytes.size())) return 1;
        for (std::size_t left = length - bytes.size(); left > 0;) {
            std::uint8_t skip[4096];
            const std::size_t n = std::min(left, sizeof skip);
            if (!ReadAll(STDIN_FILENO, skip, n)) return 1;
            left -= n;
        }
        std::vector<RunRecording> runs;
        std::string error, line;
        if (!DecodeRecordings(bytes, runs, error))
            line = Failed(error);
        else if (runs.size() == 1)
            line = problem;
        if (line.empty()) line = VerifyOne(options, std::move(runs));
        // Numbered, so that the service can tell this run's answer from anything else.
        if (!WriteAll(answers, std::to_string(number) + " " + line + "\n")) return 1;
    }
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
    if (!OpenTraceFile(options)) return 2;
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
    if (!CloseTraceFile(options)) code = 1;
    return code;
}

}  // namespace app
