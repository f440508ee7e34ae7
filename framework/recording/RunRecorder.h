#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Service.h"
#include "framework/recording/RunRecording.h"

namespace engine {
class Engine;
}

namespace Velmora_Utils {

// Records every duel, from the level's load to its game over (or to the last frame played):
// the level is reseeded as it loads, from a seed drawn then, so a recording needs nothing from
// the menus. A replay hands it the recording's header instead, and the duel starts as the
// recorded one did.
class RunRecorder : public engine::Service {
public:
    explicit RunRecorder(engine::Engine& engine);
    ~RunRecorder() override;
    static RunRecorder& Of(engine::Engine& engine);

    // What the game tells the recorder of its duel.
    struct Duel {
        std::string scene;
        // The header of a duel starting now, but for the seed and the clock: build, seasons,
        // tag, and the state the level takes over from before it.
        std::function<RunHeader()> describe;
        // Sets the state a recorded duel took over; a sentence when it is none the game can
        // have (nothing is set then).
        std::function<std::string(const std::vector<CarriedValue>&)> carryIn;
        std::function<int()> score;
        // The action the player is to answer, if any (its identity only).
        std::function<const void*()> dealtAction;
    };
    void SetDuel(Duel duel);
    const Duel& duel() const { return m_duel; }
    // Why the last played-back duel could not start; empty when it did.
    const std::string& playBackError() const { return m_playBackError; }

    // Every finished run is also added to this file as it ends. False, with why, when the
    // file cannot be written.
    bool RecordTo(const std::string& path, std::string& error);
    // False when a run could not be added to the file; `error` says why.
    bool CloseFile(std::string* error = nullptr);

    // The run being recorded takes this ticket; when none is, the last one does if it has
    // none yet.
    void SetTicket(std::string ticket);
    // Ends the run being recorded with the current frame.
    void EndRun(bool gameOver);
    bool recording() const { return m_recording; }

    struct FinishedRun {
        std::vector<std::uint8_t> bytes;
        int score = 0;
        bool gameOver = false;
        std::int64_t frames = 0;
    };
    // The last finished run; none before the first ends.
    const std::optional<FinishedRun>& LastRun() const { return m_last; }
    // Counts finished runs, for those that wait for the next one.
    int finishedRuns() const { return m_finished; }

    // The next duel starts as this header says: its seed, clock and carried state.
    void PlayBack(const RunHeader& header);

    void EndOfFrame() override;

private:
    void Begin(const std::string& scene);
    bool AddCurrentFrame();

    engine::Engine& m_engine;
    Duel m_duel;
    std::optional<RunHeader> m_playBack;
    std::string m_playBackError;
    bool m_recording = false;
    bool m_broken = false;  // an input the format cannot hold: this run is not kept
    bool m_screenPending = false;
    std::int64_t m_lastFrame = -1;
    RunHeader m_header;
    RunWriter m_writer;
    std::vector<RunInput> m_inputs;
    std::optional<FinishedRun> m_last;
    RunHeader m_lastHeader;
    RunWriter m_lastWriter;
    int m_finished = 0;
    std::FILE* m_file = nullptr;
    std::string m_fileError;
};

}  // namespace Velmora_Utils
