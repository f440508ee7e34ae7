/*
 * Feeds a decoded recording back into a live engine, one engine step per recorded frame, and
 * tallies what comes of it. Begin has to run first: it hands the header to the engine's
 * RunRecorder and steps until that recorder is recording. PlayFrame then moves a cursor made of an
 * entry index and a count of repeats played, and Finish closes the run and reads the score. The
 * recorder's count of finished runs, held against the count taken in Begin, tells when the duel is
 * over.
 */
#include "framework/recording/RunReplay.h"

#include <bit>

#include "engine/core/Engine.h"
#include "engine/input/InputReplay.h"
#include "framework/recording/RunRecorder.h"

namespace Velmora_Utils {

namespace {
// Bounds the wait in Begin, so a scene that never starts recording ends in an error instead of an
// endless loop.
constexpr int kMostFramesToDuel = 8;

engine::InputService::Fed ToFed(const RunInput& in) {
    using Fed = engine::InputService::Fed;
    Fed f;
    f.position = {in.x, in.y};
    // The cast goes by number, so Phase and TouchAction must keep their values in the same order.
    f.action = static_cast<engine::InputService::TouchAction>(in.phase);
    switch (in.kind) {
        case RunInput::Kind::Touch:
            f.fingerId = in.finger;
            break;
        case RunInput::Kind::Mouse:
            f.fingerId = engine::InputService::kMouseFinger;
            break;
        case RunInput::Kind::KeyDown:
        case RunInput::Kind::KeyUp:
            f.kind = in.kind == RunInput::Kind::KeyDown ? Fed::Kind::KeyDown : Fed::Kind::KeyUp;
            f.key = in.key;
            break;
        case RunInput::Kind::Screen:
            f.kind = Fed::Kind::Screen;
            break;
    }
    return f;
}

bool Answers(const RunInput& in) {
    return (in.kind == RunInput::Kind::Touch || in.kind == RunInput::Kind::Mouse) &&
           in.phase == RunInput::Phase::Down;
}
}  // namespace

RunReplay::RunReplay(engine::Engine& engine, RunRecording run)
    : m_engine(engine), m_run(std::move(run)) {}

bool RunReplay::Begin(std::string& error) {
    RunRecorder& recorder = RunRecorder::Of(m_engine);
    if (recorder.duel().scene.empty() || !m_engine.HasScene(recorder.duel().scene)) {
        error = "this game has no duel to replay the recording in";
        return false;
    }
    // Taken before the scene loads, so runs finished earlier on this engine are not mistaken for
    // the end of this one.
    m_finishedBefore = recorder.finishedRuns();
    recorder.PlayBack(m_run.header);
    // Loaded as the game loads it, at the end of a frame, after what persists from the first
    // scene has started; the recorded clock takes over as the duel is built.
    m_engine.LoadScene(recorder.duel().scene);
    for (int f = 0; f < kMostFramesToDuel && !recorder.recording() && !m_engine.stopped(); ++f)
        m_engine.Step(m_engine.config().fixedDeltaTime);
    if (!recorder.recording()) {
        error = recorder.playBackError().empty() ? "the duel could not start"
                                                 : recorder.playBackError();
        return false;
    }
    return true;
}

bool RunReplay::done() const {
    return m_ended || m_index >= m_run.frames.size() || m_engine.stopped();
}

float RunReplay::nextMeasured() const {
    return m_index < m_run.frames.size() ? m_run.frames[m_index].measured : 0;
}

bool RunReplay::PlayFrame(std::string& error, const std::function<void(engine::Vec2)>& fitScreen) {
    if (done()) return true;
    const RunFrame& f = m_run.frames[m_index];
    RunRecorder& recorder = RunRecorder::Of(m_engine);
    if (recorder.finishedRuns() > m_finishedBefore) {
        error = "the recording goes on after its duel has ended";
        return false;
    }
    if (f.stepped > m_engine.config().maximumDeltaTime) {
        error = "the recording steps a frame longer than the game ever steps one";
        return false;
    }
    // Comparing bits makes even a last-place difference count; the frame is still played with its
    // recorded step.
    if (std::bit_cast<std::uint32_t>(m_engine.ClampDeltaTime(f.measured)) !=
        std::bit_cast<std::uint32_t>(f.stepped))
        ++m_report.clampViolations;
    m_report.steppedSeconds += f.stepped;
    m_report.measuredSeconds += f.measured;
    m_fed.clear();
    bool answer = false;
    // Inputs go in on an entry's first pass only, so repeats never feed them twice.
    if (m_played == 0)
        for (const RunInput& in : f.inputs) {
            m_fed.push_back(ToFed(in));
            answer = answer || Answers(in);
        }
    engine::StepRecordedFrame(m_engine, f.stepped, f.measured, m_fed, fitScreen);
    ++m_report.frames;
    // With repeat 3, m_played goes 1, 2, then 3, which resets it to 0 and moves on to the next
    // entry.
    if (++m_played >= f.repeat) {
        m_played = 0;
        ++m_index;
    }
    // A touch fed this frame came before anything the frame dealt.
    if (answer && m_awaitingAnswer) {
        // Both times are read after a step: dealt at 2.0 and touched at 2.25 gives 0.25. The -1
        // start value means no reaction yet, hence the test below zero.
        const double reaction = m_engine.time() - m_dealtAt;
        if (m_report.fastestReactionSeconds < 0 || reaction < m_report.fastestReactionSeconds)
            m_report.fastestReactionSeconds = reaction;
        m_awaitingAnswer = false;
    }
    const auto& dealt = recorder.duel().dealtAction;
    const void* action = dealt ? dealt() : nullptr;
    // Actions are told apart by address alone. A new one dealt before any answer restarts the
    // clock.
    if (action && action != m_action) {
        m_awaitingAnswer = true;
        m_dealtAt = m_engine.time();
    }
    m_action = action;
    // m_index has already moved on, so a duel ending on the last recorded frame is a proper end,
    // while leftover frames or repeats are an error.
    if (recorder.finishedRuns() > m_finishedBefore && recorder.LastRun()) {
        m_report.gameOver = recorder.LastRun()->gameOver;
        m_ended = m_index >= m_run.frames.size();
        if (!m_ended) {
            error = "the recording goes on after its duel has ended";
            return false;
        }
    }
    return true;
}

ReplayReport RunReplay::Finish() {
    RunRecorder& recorder = RunRecorder::Of(m_engine);
    // Closes a run still open when the replay stops; gameOver then keeps its default of false.
    if (recorder.recording()) recorder.EndRun(false);
    if (recorder.duel().score) m_report.score = recorder.duel().score();
    return m_report;
}

}  // namespace Velmora_Utils
