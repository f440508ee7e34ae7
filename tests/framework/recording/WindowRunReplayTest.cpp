#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "app/GameProcess.h"
#include "engine/core/Random.h"
#include "engine/platform/WindowInput.h"
#include "framework/recording/RunRecorder.h"
#include "framework/recording/RunReplay.h"
#include "framework/trace/RunTrace.h"
#include "scenes/Scenes.h"
#include "scenes/autoplay/Autoplayer.h"

// A duel played by hand in a window, as the window's loop plays it but without a display: the
// player's presses arrive as the window's own mouse and finger events, the frames last what a
// busy desktop measures (with a stall the engine clamps and a minute's pause), and the window
// is resized mid-duel. Replayed headless, it gives the window run's own trace, byte for byte.
namespace {

using Velmora_Utils::RunRecorder;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

long long FrameOf(const std::string& line) {
    return std::stoll(line.substr(line.find(':') + 1));
}

SDL_Event MouseEvent(Uint32 type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    const int px = static_cast<int>(std::lround(x)), py = static_cast<int>(std::lround(y));
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = px;
        e.motion.y = py;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = px;
        e.button.y = py;
    }
    return e;
}

class WindowRunReplay : public TestWorld {
protected:
    std::string Temp(const std::string& name) {
        return ::testing::TempDir() + "/tsubaro-window-run-" + std::to_string(::getpid()) + "-" +
               name;
    }
    void Restart() {
        eng.reset();
        engine::ClassState::ResetAll();
        engine::Assets::Clear();
        eng = std::make_unique<engine::Engine>();
        scenes::RegisterScenes(*eng);
    }
};

TEST_F(WindowRunReplay, AHandPlayedWindowRunReplaysHeadlessToItsOwnTrace) {
    const std::string windowTrace = Temp("window.jsonl"), replayTrace = Temp("replay.jsonl");
    scenes::RegisterScenes(*eng);
    ASSERT_TRUE(Velmora_Utils::RunTrace::Open(windowTrace));
    eng->LoadSceneImmediate(scenes::FirstScene());

    engine::WindowInput window(*eng);
    window.onEscape = nullptr;
    // The player: a human-paced hand on the mouse, through the menus and into the duel.
    tsubaro::Autoplayer player(*eng, tsubaro::Autoplayer::Mode::Human, 7);
    std::vector<SDL_Event> next, events;
    bool held = false;
    player.hand = [&](tsubaro::Autoplayer::Press p, engine::Vec2 at) {
        using P = tsubaro::Autoplayer::Press;
        if (p == P::Down && held) next.push_back(MouseEvent(SDL_MOUSEBUTTONUP, at.x, at.y));
        next.push_back(MouseEvent(p == P::Down   ? SDL_MOUSEBUTTONDOWN
                                  : p == P::Move ? SDL_MOUSEMOTION
                                                 : SDL_MOUSEBUTTONUP,
                                  at.x, at.y));
        held = p != P::Up;
    };
    engine::Random clock(99);
    engine::Vec2 size{540, 960};
    RunRecorder& recorder = RunRecorder::Of(*eng);
    long long duelFrames = 0;
    for (int f = 0; f < 60 * 60 * 20 && !recorder.LastRun(); ++f) {
        events.swap(next);
        next.clear();
        const bool inDuel = recorder.recording();
        duelFrames += inDuel;
        // A restless hand: the mouse wanders between presses, and a key is pressed now and then.
        if (inDuel && clock.Range(0, 10) == 0)
            events.push_back(
                MouseEvent(SDL_MOUSEMOTION, clock.Range(0.0f, size.x), clock.Range(0.0f, size.y)));
        if (inDuel && duelFrames % 400 == 0) {
            SDL_Event key{};
            key.type = SDL_KEYDOWN;
            key.key.keysym.sym = SDLK_SPACE;
            events.push_back(key);
            key.type = SDL_KEYUP;
            events.push_back(key);
        }
        // Resized mid-duel to a wider window: the picture is letterboxed again.
        if (inDuel && duelFrames == 300) size = {720, 1000};
        float measured = 1.0f / 60 + clock.Range(-0.004f, 0.006f);
        if (inDuel && duelFrames == 500) measured = 0.8f;  // a stall: clamped
        if (inDuel && duelFrames == 900) measured = 60;    // the window hidden for a minute
        engine::StepWindowFrame(*eng, window, {size, size, events, measured},
                                [&player] { player.BeforeFrame(); });
    }
    ASSERT_TRUE(Velmora_Utils::RunTrace::Close());
    ASSERT_TRUE(recorder.LastRun()) << "the duel never reached its game over";
    const RunRecorder::FinishedRun run = *recorder.LastRun();
    EXPECT_TRUE(run.gameOver);
    EXPECT_GT(run.frames, 1000);
    RecordProperty("bytesPerMinuteOfPlay",
                   static_cast<int>(static_cast<double>(run.bytes.size()) * 3600 /
                                    static_cast<double>(run.frames)));

    std::vector<Velmora_Utils::RunRecording> runs;
    std::string error;
    ASSERT_TRUE(Velmora_Utils::DecodeRuns(run.bytes, runs, error)) << error;
    ASSERT_EQ(runs.size(), 1u);
    Restart();
    scenes::SetBootNextScene("GameLevel");
    eng->LoadSceneImmediate(scenes::FirstScene());
    ASSERT_TRUE(Velmora_Utils::RunTrace::Open(replayTrace));
    Velmora_Utils::RunReplay replay(*eng, runs.front());
    ASSERT_TRUE(replay.Begin(error)) << error;
    auto fit = [this](engine::Vec2 s) { engine::FitScreen(*eng, s); };
    while (!replay.done()) ASSERT_TRUE(replay.PlayFrame(error, fit)) << error;
    const Velmora_Utils::ReplayReport report = replay.Finish();
    ASSERT_TRUE(Velmora_Utils::RunTrace::Close());

    EXPECT_EQ(report.score, run.score);
    EXPECT_TRUE(report.gameOver);
    EXPECT_EQ(report.frames, run.frames);
    EXPECT_EQ(report.clampViolations, 0);
    EXPECT_GT(report.measuredSeconds, report.steppedSeconds + 59);
    // The window run's trace from the duel's load to its last frame is the replay's trace.
    const std::vector<std::string> window_ = Lines(ReadAll(windowTrace));
    std::vector<std::string> duel;
    bool in = false;
    for (const std::string& l : window_) {
        in = in || l.find("\"scene\",\"name\":\"GameLevel\"") != std::string::npos;
        if (in && FrameOf(l) <= runs.front().header.startFrame + run.frames) duel.push_back(l);
    }
    const std::vector<std::string> replayed = Lines(ReadAll(replayTrace));
    EXPECT_GT(duel.size(), 20u);
    EXPECT_EQ(replayed, duel);
    // Recorded again as it replays, the duel gives the same bytes.
    ASSERT_TRUE(RunRecorder::Of(*eng).LastRun());
    EXPECT_EQ(RunRecorder::Of(*eng).LastRun()->bytes, run.bytes);
    // The service's verification, the game's own process, reads the same duel from the file.
    const std::string file = Temp("window.run");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(run.bytes.data()),
               static_cast<std::streamsize>(run.bytes.size()));
    const app_test::GameRun verified =
        app_test::RunProgram("'" + std::string(TSUBARO_BINARY) + "' --verify-run '" + file + "'");
    EXPECT_EQ(verified.exitCode, 0) << verified.output;
    EXPECT_NE(verified.output.find("\"score\":" + std::to_string(run.score) + ","),
              std::string::npos)
        << verified.output;
    EXPECT_NE(verified.output.find("\"clampViolations\":0,"), std::string::npos) << verified.output;
    std::remove(file.c_str());
    std::remove(windowTrace.c_str());
    std::remove(replayTrace.c_str());
}

}  // namespace
