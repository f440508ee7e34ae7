#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/InputService.h"
#include "framework/recording/RunRecording.h"

namespace engine {
class Engine;
}

namespace Velmora_Utils {

// What a replayed duel came to, figured by this build from the recording's inputs alone.
struct ReplayReport {
    std::int64_t frames = 0;
    bool gameOver = false;
    int score = 0;
    double steppedSeconds = 0, measuredSeconds = 0;
    // Frames whose stepped time is not what the engine's clamp makes of their measured time.
    int clampViolations = 0;
    // The shortest stepped time from an action dealt to the first touch after it; -1: none.
    double fastestReactionSeconds = -1;
};

// Plays a recording frame by frame on an engine whose scenes are registered and whose first
// scene is loaded; the duel's recorder records it again as it goes.
class RunReplay {
public:
    RunReplay(engine::Engine& engine, RunRecording run);

    // Loads the duel as the recording found it. False, with one sentence, when it cannot.
    bool Begin(std::string& error);
    bool done() const;
    // Every recorded frame has been played (a game that quits stops a replay early).
    bool allPlayed() const { return m_index >= m_run.frames.size(); }
    // The measured time of the frame to come: the pace of a replay in a window.
    float nextMeasured() const;
    // Plays the next frame, fitting the cameras to the screen the duel was played on with
    // `fitScreen`. False, with one sentence, when the recording cannot be played on.
    bool PlayFrame(std::string& error, const std::function<void(engine::Vec2)>& fitScreen);
    // Ends the replay (done or not) and says what it came to.
    ReplayReport Finish();

private:
    engine::Engine& m_engine;
    RunRecording m_run;
    std::size_t m_index = 0;
    std::uint32_t m_played = 0;  // of the current entry's repeats
    std::vector<engine::InputService::Fed> m_fed;
    ReplayReport m_report;
    int m_finishedBefore = 0;
    bool m_ended = false;
    const void* m_action = nullptr;
    bool m_awaitingAnswer = false;
    double m_dealtAt = 0;
};

}  // namespace Velmora_Utils
