#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Velmora_Utils {

// The recording of one duel: what it started from and, frame by frame, the time stepped, the
// time measured before the engine's clamp, and every input fed. Nothing here needs the engine:
// the service's verifier and the fuzzers decode it as plain data.
namespace RunFormat {
inline constexpr std::uint32_t kVersion = 1;
// An hour of play at the window's sixty frames a second.
inline constexpr std::int64_t kMaxFrames = 60 * 60 * 60;
inline constexpr std::size_t kMaxInputsPerFrame = 1024;
inline constexpr std::size_t kMaxInputs = 1'000'000;
inline constexpr std::size_t kMaxText = 256;
inline constexpr std::size_t kMaxKey = 32;
inline constexpr std::size_t kMaxCarried = 64;
inline constexpr std::size_t kMaxFinger = 1023;
// A file larger than this holds no run of this game.
inline constexpr std::size_t kMaxFileBytes = 16u << 20;
}  // namespace RunFormat

// A value of the duel's state that lives outside the level and is carried into it.
struct CarriedValue {
    enum class Kind : std::uint8_t { Int, Float, Text };
    std::string name;
    Kind kind = Kind::Int;
    std::int64_t i = 0;
    float f = 0;
    std::string text;
    bool operator==(const CarriedValue&) const = default;
};

struct RunHeader {
    std::string build, season, currentSeason, tag, ticket;
    std::uint32_t seed = 0;
    // The engine's clock as the level was built.
    std::int64_t startFrame = 0;
    double startTime = 0, startFixedAccumulator = 0;
    float startDeltaTime = 0;
    std::vector<CarriedValue> carried;
    bool operator==(const RunHeader&) const = default;
};

struct RunInput {
    enum class Kind : std::uint8_t { Touch, Mouse, KeyDown, KeyUp, Screen };
    enum class Phase : std::uint8_t { Down, Move, Up, Cancel };
    Kind kind = Kind::Touch;
    Phase phase = Phase::Down;
    int finger = 0;      // touches only
    float x = 0, y = 0;  // window pixels; a screen's width and height
    std::string key;     // keys only
    bool operator==(const RunInput&) const = default;
};

// `repeat` frames alike, each stepping `stepped`; only a frame without inputs repeats.
struct RunFrame {
    float stepped = 0, measured = 0;
    std::uint32_t repeat = 1;
    std::vector<RunInput> inputs;
    bool operator==(const RunFrame&) const = default;
};

struct RunRecording {
    RunHeader header;
    std::vector<RunFrame> frames;
    std::int64_t frameCount() const;
};

// Builds a recording as the duel goes; the header is written last, since the run's ticket
// arrives after the level has started.
class RunWriter {
public:
    // False when the run can take no more (an hour of play, or a frame too full of inputs):
    // the frame is not kept.
    bool AddFrame(float stepped, float measured, const std::vector<RunInput>& inputs);
    std::int64_t frames() const { return m_frames; }
    std::vector<std::uint8_t> Finish(const RunHeader& header) const;

private:
    void FlushRepeat(std::vector<std::uint8_t>& out) const;
    std::vector<std::uint8_t> m_body;
    std::int64_t m_frames = 0;
    std::size_t m_inputs = 0;
    bool m_any = false;
    float m_stepped = 0, m_measured = 0;
    std::uint32_t m_repeat = 0;  // frames like the last one, not yet written
};

std::vector<std::uint8_t> EncodeRun(const RunRecording& run);

// Decodes the recording that starts at `offset`, moving it past the recording's end. False,
// with one sentence in `error`, for anything that is not a whole recording of this format.
bool DecodeRun(std::span<const std::uint8_t> bytes, std::size_t& offset, RunRecording& out,
               std::string& error);
// Every recording of a file (a session records its runs one after another).
bool DecodeRuns(std::span<const std::uint8_t> bytes, std::vector<RunRecording>& out,
                std::string& error);

}  // namespace Velmora_Utils
