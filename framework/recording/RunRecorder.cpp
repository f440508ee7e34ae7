/*
 * Turns each duel into a finished byte run. Building the duel's scene starts a run, EndOfFrame
 * adds the frame's times and inputs to the writer, and EndRun encodes the result, keeps it as the
 * last run and appends it to the file if one is open. SetDuel must come before the scene is built,
 * since an empty scene name starts nothing. PlayBack stores a header that the next duel uses up in
 * place of a fresh one.
 */
#include "framework/recording/RunRecorder.h"

#include <cerrno>
#include <cstring>

#include "engine/core/Engine.h"
#include "engine/input/InputService.h"

namespace Velmora_Utils {

RunRecorder::RunRecorder(engine::Engine& engine) : m_engine(engine) {
    engine.GetService<engine::InputService>().SetKeepFed(true);
    engine.AddSceneBuilding([this](const std::string& scene) {
        // The old run ends first, since Begin replaces the header and writer it is encoded from.
        if (m_recording) EndRun(false);
        if (!m_duel.scene.empty() && scene == m_duel.scene) Begin(scene);
    });
}

RunRecorder::~RunRecorder() {
    // The other services may be gone already: the run ends with the frames it has.
    m_recording = false;
    EndRun(false);
    CloseFile();
}

RunRecorder& RunRecorder::Of(engine::Engine& engine) {
    return engine.GetService<RunRecorder>();
}

void RunRecorder::SetDuel(Duel duel) {
    m_duel = std::move(duel);
}

bool RunRecorder::RecordTo(const std::string& path, std::string& error) {
    // Also clears an earlier file's error, which would keep EndRun from writing to the new one.
    CloseFile();
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) error = std::strerror(errno);
    return m_file != nullptr;
}

bool RunRecorder::CloseFile(std::string* error) {
    // fclose stands before the m_fileError test, so the file is closed even after a failed write,
    // and the first error is the one reported.
    if (m_file && std::fclose(m_file) != 0 && m_fileError.empty())
        m_fileError = std::strerror(errno);
    m_file = nullptr;
    if (error) *error = m_fileError;
    const bool ok = m_fileError.empty();
    m_fileError.clear();
    return ok;
}

void RunRecorder::SetTicket(std::string ticket) {
    if (m_recording) {
        m_header.ticket = std::move(ticket);
    } else if (m_last && m_lastHeader.ticket.empty()) {
        // A duel shorter than the ticket's way back: the run just ended takes it.
        m_lastHeader.ticket = std::move(ticket);
        // Finish leaves the writer as it was, so the same frames can be encoded again behind the
        // changed header.
        m_last->bytes = m_lastWriter.Finish(m_lastHeader);
    }
}

void RunRecorder::PlayBack(const RunHeader& header) {
    m_playBack = header;
}

void RunRecorder::Begin(const std::string&) {
    m_writer = RunWriter();
    m_broken = false;
    m_recording = true;
    m_lastFrame = -1;
    engine::Random& random = m_engine.random();
    if (m_playBack) {
        m_header = *m_playBack;
        // Used once: the duel after this one draws its own seed again.
        m_playBack.reset();
        m_playBackError = m_duel.carryIn ? m_duel.carryIn(m_header.carried) : std::string();
        if (!m_playBackError.empty()) {
            m_recording = false;
            return;
        }
        m_engine.SetClock({m_header.startFrame, m_header.startTime, m_header.startFixedAccumulator,
                           m_header.startDeltaTime});
    } else {
        m_header = m_duel.describe ? m_duel.describe() : RunHeader{};
        // Set after describe, which replaces the whole header. The seed comes from the generator
        // that is then reseeded with it, so a first play and its replay go through the same Seed
        // call.
        m_header.seed = static_cast<std::uint32_t>(random.Range(0, INT32_MAX));
        const engine::FrameClock c = m_engine.clock();
        m_header.startFrame = c.frame;
        m_header.startTime = c.time;
        m_header.startFixedAccumulator = c.fixedAccumulator;
        m_header.startDeltaTime = c.deltaTime;
    }
    random.Seed(m_header.seed);
    // The screen was told before the duel: its first frame says it again.
    m_screenPending = m_engine.GetService<engine::InputService>().hasScreen();
}

bool RunRecorder::AddCurrentFrame() {
    using Fed = engine::InputService::Fed;
    // A run that ends at the end of a frame has that frame already.
    if (m_writer.frames() > 0 && m_lastFrame == m_engine.frameCount()) return true;
    m_lastFrame = m_engine.frameCount();
    auto& input = m_engine.GetService<engine::InputService>();
    m_inputs.clear();
    if (m_screenPending) {
        m_screenPending = false;
        const engine::Vec2 s = input.screenSize();
        bool told = false;
        // A screen fed in this very frame stands for itself; otherwise one is put ahead of the
        // frame's inputs.
        for (const Fed& f : input.fedThisFrame()) told = told || f.kind == Fed::Kind::Screen;
        if (!told) m_inputs.push_back({RunInput::Kind::Screen, {}, 0, s.x, s.y, {}});
    }
    for (const Fed& f : input.fedThisFrame()) {
        RunInput in;
        in.x = f.position.x;
        in.y = f.position.y;
        switch (f.kind) {
            case Fed::Kind::Touch:
                // The cast needs Fed's action and RunInput's Phase to use the same numbers.
                in.phase = static_cast<RunInput::Phase>(f.action);
                if (f.fingerId == engine::InputService::kMouseFinger) {
                    in.kind = RunInput::Kind::Mouse;
                } else if (f.fingerId < 0 || f.fingerId > static_cast<int>(RunFormat::kMaxFinger)) {
                    // Recording goes on, but EndRun will drop the run.
                    m_broken = true;
                } else {
                    in.finger = f.fingerId;
                }
                break;
            case Fed::Kind::KeyDown:
            case Fed::Kind::KeyUp:
                in.kind =
                    f.kind == Fed::Kind::KeyDown ? RunInput::Kind::KeyDown : RunInput::Kind::KeyUp;
                in.key = f.key;
                if (in.key.empty() || in.key.size() > RunFormat::kMaxKey) m_broken = true;
                break;
            case Fed::Kind::Screen:
                in.kind = RunInput::Kind::Screen;
                break;
        }
        m_inputs.push_back(std::move(in));
    }
    return m_writer.AddFrame(m_engine.deltaTime(), m_engine.measuredDeltaTime(), m_inputs);
}

void RunRecorder::EndOfFrame() {
    // An hour of play is as long as a run is kept: the rest of the duel goes unrecorded.
    if (m_recording && !AddCurrentFrame()) {
        // Cleared first, so EndRun does not try the refused frame again.
        m_recording = false;
        EndRun(false);
    }
}

void RunRecorder::EndRun(bool gameOver) {
    // If the writer refuses the last frame, the game over is not in the recording and is not
    // claimed.
    if (m_recording) {
        // Called from within the frame: the frame is the run's last.
        if (!AddCurrentFrame()) gameOver = false;
    }
    // A run stopped by EndOfFrame or the destructor still has its frames here; with none there is
    // nothing to finish.
    if (!m_recording && m_writer.frames() == 0) return;
    m_recording = false;
    FinishedRun run;
    run.score = m_duel.score ? m_duel.score() : 0;
    run.gameOver = gameOver;
    run.frames = m_writer.frames();
    run.bytes = m_writer.Finish(m_header);
    if (m_broken) return;
    m_lastHeader = m_header;
    m_lastWriter = std::move(m_writer);
    m_writer = RunWriter();
    ++m_finished;
    // After one failed write nothing more is added, so no run follows a partly written one.
    if (m_file && m_fileError.empty()) {
        if (std::fwrite(run.bytes.data(), 1, run.bytes.size(), m_file) != run.bytes.size() ||
            std::fflush(m_file) != 0)
            m_fileError = std::strerror(errno);
    }
    m_last = std::move(run);
}

}  // namespace Velmora_Utils
