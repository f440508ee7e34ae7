/*
 * Checks the byte format of recorded runs in both directions. Sample provides a run that uses many
 * kinds of field and input, and the tests encode it, decode it and compare, or damage the bytes
 * and look at the error. RunWriter is also driven frame by frame, to check size, folding and the
 * length limit. Decoding has to either restore a run exactly or refuse the input with a one-line
 * error and no runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "framework/recording/RunRecording.h"

using namespace Velmora_Utils;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A run with one carried value of each kind, text, int and float, and with inputs from mouse,
// touch, screen and keys. Tests that need a variation change a copy, so its contents can be relied
// on elsewhere.
RunRecording Sample() {
    RunRecording r;
    r.header.build = "b1";
    r.header.season = "3";
    r.header.currentSeason = "4";
    r.header.tag = "Wolf";
    r.header.ticket = "t-77";
    r.header.seed = 0xdeadbeef;
    r.header.startFrame = 221;
    r.header.startTime = 3.6833333333;
    r.header.startFixedAccumulator = 0.004;
    r.header.startDeltaTime = 1.0f / 60;
    r.header.carried = {{"TimeController.m_timesTurnsRestarted", CarriedValue::Kind::Int, 2, 0, ""},
                        {"CrazyTapAction.m_state", CarriedValue::Kind::Float, 0, 0.4f, ""},
                        {"currentAction", CarriedValue::Kind::Text, 0, 0, "Tap"}};
    using K = RunInput::Kind;
    using P = RunInput::Phase;
    const float fixed = 1.0f / 60;
    // Each entry holds the stepped time, the measured time, how many frames in a row it stands
    // for, and the inputs. The counts 1 + 40 + 1 + 3 + 1 + 1 + 1 give the 48 frames expected
    // below. The repeated entries have no inputs.
    r.frames = {
        {fixed, fixed, 1, {{K::Screen, P::Down, 0, 720, 1000, {}}}},
        {fixed, fixed, 40, {}},
        {fixed, 0.021f, 1, {{K::Mouse, P::Down, 0, 300.5f, 812.25f, {}}}},
        {fixed, 0.021f, 3, {}},
        {fixed,
         fixed,
         1,
         {{K::Mouse, P::Move, 0, 310, 800, {}}, {K::KeyDown, P::Down, 0, 0, 0, "Space"}}},
        {1.0f / 3, 60, 1, {{K::Touch, P::Up, 5, 1, 2, {}}, {K::KeyUp, P::Down, 0, 0, 0, "Space"}}},
        {fixed, fixed, 1, {{K::Touch, P::Cancel, 0, 0, 0, {}}}},
    };
    return r;
}

Bytes Encoded() {
    return EncodeRun(Sample());
}

// For input that must be refused: also checks that no runs are handed out along with the error.
std::string DecodeError(const Bytes& b) {
    std::vector<RunRecording> runs;
    std::string error;
    EXPECT_FALSE(DecodeRuns(b, runs, error));
    EXPECT_TRUE(runs.empty());
    return error;
}

void Append(Bytes& b, std::initializer_list<int> more) {
    for (int v : more) b.push_back(static_cast<std::uint8_t>(v));
}

// The bytes of the sample's header alone, so a test can write its own body after it.
Bytes HeaderOnly() {
    RunRecording r = Sample();
    // Without frames the encoding is the header plus a two-byte end, which is cut off below so
    // that a test can append a body of its own.
    r.frames.clear();
    Bytes b = EncodeRun(r);
    b.resize(b.size() - 2);  // the end tag and its frame count of 0
    return b;
}

}  // namespace

TEST(RunRecording, EveryFieldAndInputComesBackAsItWasAndRepeatsStayFolded) {
    const RunRecording in = Sample();
    const Bytes bytes = EncodeRun(in);
    std::size_t at = 0;
    RunRecording out;
    std::string error;
    ASSERT_TRUE(DecodeRun(bytes, at, out, error)) << error;
    // DecodeRun moves the offset past the run it read, which is how several runs in one file can
    // be read in turn.
    EXPECT_EQ(at, bytes.size());
    EXPECT_EQ(out.header, in.header);
    EXPECT_EQ(out.frames, in.frames);
    EXPECT_EQ(out.frameCount(), 48);
    // Encoding what was decoded gives the same bytes: nothing is lost or reordered.
    EXPECT_EQ(EncodeRun(out), bytes);
}

TEST(RunRecording, AMinuteOfFixedStepsWithoutInputTakesAFewBytes) {
    RunWriter w;
    // Every frame is the same and has no input, so they all fold into one frame and a repeat
    // count; hence the limit of 64 bytes for 3600 frames.
    for (int f = 0; f < 3600; ++f) ASSERT_TRUE(w.AddFrame(1.0f / 60, 1.0f / 60, {}));
    const Bytes bytes = w.Finish(RunHeader{});
    EXPECT_LT(bytes.size(), 64u);
    std::vector<RunRecording> runs;
    std::string error;
    ASSERT_TRUE(DecodeRuns(bytes, runs, error)) << error;
    EXPECT_EQ(runs.at(0).frameCount(), 3600);
}

TEST(RunRecording, ASessionFileHoldsItsDuelsOneAfterAnother) {
    Bytes file = Encoded();
    RunRecording second = Sample();
    second.header.seed = 7;
    const Bytes more = EncodeRun(second);
    // Runs are simply put end to end, with no outer header or count around them.
    file.insert(file.end(), more.begin(), more.end());
    std::vector<RunRecording> runs;
    std::string error;
    ASSERT_TRUE(DecodeRuns(file, runs, error)) << error;
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].header.seed, 7u);
}

TEST(RunRecording, EveryCutOfARecordingIsRefusedWithOneSentence) {
    const Bytes whole = Encoded();
    // Cuts at every length from 0 to one byte short, so each field is at some point the one that
    // is broken off, and the empty input is refused too.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        const std::string error = DecodeError(cut);
        EXPECT_FALSE(error.empty()) << n;
        EXPECT_EQ(error.find('\n'), std::string::npos) << n;
    }
}

TEST(RunRecording, HostileRecordingsAreRefusedForWhatTheyAre) {
    const Bytes header = HeaderOnly();
    struct Case {
        const char* name;
        Bytes bytes;
        const char* says;
    };
    Bytes otherVersion = Encoded();
    // The format version is the byte right after the four-letter mark, so this changes the version
    // and nothing before it.
    otherVersion[4] = 9;
    Bytes notOurs = Encoded();
    notOurs[0] = 'X';
    // A frame that steps 1/60 s with `inputs` inputs, as the writer puts it.
    auto frame = [](unsigned inputs, std::uint32_t bits = std::bit_cast<std::uint32_t>(1.0f / 60)) {
        // The first byte packs the input count from bit 2 upwards, in five bits: one input gives
        // 0x81 | 4 = 0x85. Counts of 31 and above all store 31, and the caller must then append
        // the rest of the count itself.
        Bytes b{static_cast<std::uint8_t>(0x81 | (std::min(inputs, 31u) << 2))};
        // Writes the float's bits seven at a time, lowest first, with the top bit set on each byte
        // but the last. The 32-bit type keeps the shift unsigned, so the loop ends after at most
        // five bytes.
        for (; bits >= 0x80; bits >>= 7) b.push_back(static_cast<std::uint8_t>(bits | 0x80));
        b.push_back(static_cast<std::uint8_t>(bits));
        return b;
    };
    // Puts a frame and any further bytes after a valid header, so that the decoder reaches the
    // damaged part instead of stopping earlier.
    auto body = [&](Bytes f, std::initializer_list<int> rest) {
        Bytes out = header;
        out.insert(out.end(), f.begin(), f.end());
        Append(out, rest);
        return out;
    };
    // Each row names the text its error must contain, so a refusal for the wrong reason fails as
    // well. A body normally ends with 0 and the total frame count, which is why one frame followed
    // by 0, 7 is a lie. The bit patterns 0x7fc00000 and 0xbf800000 are a NaN and -1.0 as floats.
    const Case cases[] = {
        {"empty", {}, "no run recording"},
        {"another format", notOurs, "not a run recording"},
        {"another version", otherVersion, "format version 9"},
        {"a repeat before any frame", body({}, {1, 5, 0, 5}), "repeats a frame"},
        {"a first frame without its time", body({}, {0x80, 0, 1}), "without its time"},
        {"a frame count that lies", body(frame(0), {0, 7}), "frame count"},
        {"more than an hour of repeats", body(frame(0), {1, 0xff, 0xff, 0xff, 0xff, 0x0f}),
         "more than an hour"},
        {"a frame claiming a million inputs", body(frame(31), {0xc0, 0x84, 0x3d}), "more inputs"},
        {"an input of no kind", body(frame(1), {0x77}), "no known kind"},
        {"a frame of no kind", body({}, {9}), "no known kind"},
        {"a not-a-number frame time", body(frame(0, 0x7fc00000), {0, 1}), "not a time"},
        {"a negative frame time", body(frame(0, 0xbf800000), {0, 1}), "not a time"},
        {"a touch far off any screen",
         body(frame(1), {0x10, 0, 0, 0, 0x80, 0x7f, 0, 0, 0, 0, 0, 1}), "off any possible screen"},
        {"a finger no screen has", body(frame(1), {0x10, 0xff, 0x7f}), "finger"},
        {"a key without a name", body(frame(1), {0x30, 0}), "without a name"},
        {"a key name longer than any", body(frame(1), {0x30, 0x7f}), "cut short"},
        {"a text longer than the file",
         {'T', 'S', 'B', 'R', 1, 0xff, 0xff, 0xff, 0x7f},
         "cut short"},
    };
    for (const Case& c : cases) {
        const std::string error = DecodeError(c.bytes);
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
    }
}

TEST(RunRecording, AWriterStopsTakingFramesAtAnHourOfPlay) {
    RunWriter w;
    // Fills the writer exactly to its limit, and every one of these frames must still be accepted.
    for (std::int64_t f = 0; f < RunFormat::kMaxFrames; ++f)
        ASSERT_TRUE(w.AddFrame(1.0f / 60, 1.0f / 60, {}));
    // The refused frame leaves the writer usable: Finish still gives a valid run, with kMaxFrames
    // frames and not one more.
    EXPECT_FALSE(w.AddFrame(1.0f / 60, 1.0f / 60, {}));
    std::vector<RunRecording> runs;
    std::string error;
    ASSERT_TRUE(DecodeRuns(w.Finish(RunHeader{}), runs, error)) << error;
    EXPECT_EQ(runs.at(0).frameCount(), RunFormat::kMaxFrames);
}

TEST(RunRecording, AWindowsUnevenFramesAndAFrameFullOfInputsComeBackExactly) {
    RunWriter w;
    std::vector<RunFrame> frames;
    std::uint32_t jitter = 12345;
    for (int f = 0; f < 3600; ++f) {
        // Unsigned arithmetic wraps round, so the sequence is the same on each run and platform
        // and a failure can be repeated.
        jitter = jitter * 1103515245u + 12345u;
        // The remainder adds 0 to 3.999 ms and 2 ms are taken off, so frames last about 14.7 to
        // 18.7 ms.
        const float dt = 1.0f / 60 + static_cast<float>(jitter % 4000) * 1e-6f - 0.002f;
        // On frame 1800 the measured time is 45 s while the step stays short, so the two times
        // must be stored separately.
        RunFrame frame{dt, f == 1800 ? 45.0f : dt, 1, {}};
        if (f == 900)  // a mouse dragged fast: many moves in one frame
            for (int i = 0; i < 40; ++i)
                frame.inputs.push_back({RunInput::Kind::Mouse,
                                        RunInput::Phase::Move,
                                        0,
                                        static_cast<float>(i),
                                        1.5f * static_cast<float>(i),
                                        {}});
        frames.push_back(frame);
        ASSERT_TRUE(w.AddFrame(frame.stepped, frame.measured, frame.inputs));
    }
    const Bytes bytes = w.Finish(RunHeader{});
    // A time that changes every frame costs a few bytes, not the eight of two plain floats.
    EXPECT_LT(bytes.size(), 3600u * 5 + 40 * 10);
    std::vector<RunRecording> runs;
    std::string error;
    ASSERT_TRUE(DecodeRuns(bytes, runs, error)) << error;
    // Compares the times and inputs for exact equality. The frame with 40 moves also goes past the
    // 31 that fit in a frame's first byte.
    EXPECT_EQ(runs.at(0).frames, frames);
}
