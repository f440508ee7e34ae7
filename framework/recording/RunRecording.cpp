/*
 * Packs a run into a compact byte stream and reads it back under strict limits. A stream is the
 * magic bytes, a version, the header, tagged frames, and an end tag with the frame total.
 * RunWriter grows the body frame by frame and puts the header in front only in Finish, so the
 * header may still change after the last frame. Times are written as differences, so the decoder
 * has to follow the same running stepped time as the writer, and a change to either side needs its
 * counterpart in the other.
 */
#include "framework/recording/RunRecording.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace Velmora_Utils {

namespace {
using Bytes = std::vector<std::uint8_t>;
constexpr std::uint8_t kMagic[4] = {'T', 'S', 'B', 'R'};
// A frame is one byte when nothing changes: the frame tag carries which times follow and how
// many inputs (31 and over: the rest as a number after it).
enum Tag : std::uint8_t { kEnd = 0, kRepeat = 1, kFrame = 0x80 };
// The low two bits of a frame tag; the input count takes the next five. A new stepped time and one
// input give 0x80 | 1 << 2 | 1 = 0x85.
enum FrameFlag : std::uint8_t { kSteppedGiven = 1, kMeasuredGiven = 2 };
// The largest count five bits hold doubles as the sign that a number follows: 31 inputs are 31
// then 0, 40 are 31 then 9.
constexpr unsigned kInlineInputs = 31;
// A time is written as the bits that differ from the one it follows (the frame before's
// stepped time; for the measured time, the frame's stepped time): a window's frames differ in
// their last bits only.
std::uint32_t Bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}
// Touch and mouse codes leave the low four bits free for the phase, so a touch of phase 2 is 0x12;
// keys and the screen are whole codes.
enum InputCode : std::uint8_t {
    kTouch = 0x10,
    kMouse = 0x20,
    kKeyDown = 0x30,
    kKeyUp = 0x31,
    kScreen = 0x40
};

// Seven bits a byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC 0x02,
// and 0 is one byte.
void PutVarint(Bytes& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
}
// Folds the sign into the lowest bit so that small negative numbers stay short: -1 becomes 1, 1
// becomes 2, -3 becomes 5.
void PutSigned(Bytes& out, std::int64_t v) {
    PutVarint(out, (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
}
// The shifts fix the order as lowest byte first, whatever the machine's own order; Reader::U32
// undoes them.
void PutU32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutFloat(Bytes& out, float f) {
    PutU32(out, std::bit_cast<std::uint32_t>(f));
}
void PutDouble(Bytes& out, double d) {
    const auto v = std::bit_cast<std::uint64_t>(d);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Cuts the text to the limit in bytes, because Reader::Text refuses a longer one and the whole
// recording with it.
void PutText(Bytes& out, const std::string& s, std::size_t most) {
    const std::size_t n = std::min(s.size(), most);
    PutVarint(out, n);
    out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

void PutInput(Bytes& out, const RunInput& in) {
    const auto phase = static_cast<std::uint8_t>(in.phase);
    switch (in.kind) {
        case RunInput::Kind::Touch:
            out.push_back(kTouch | phase);
            PutVarint(out, static_cast<std::uint64_t>(in.finger));
            break;
        case RunInput::Kind::Mouse:
            out.push_back(kMouse | phase);
            break;
        case RunInput::Kind::KeyDown:
        case RunInput::Kind::KeyUp:
            out.push_back(in.kind == RunInput::Kind::KeyDown ? kKeyDown : kKeyUp);
            PutText(out, in.key, RunFormat::kMaxKey);
            // A key has no position; ReadInput returns early at the same point.
            return;
        case RunInput::Kind::Screen:
            out.push_back(kScreen);
            break;
    }
    PutFloat(out, in.x);
    PutFloat(out, in.y);
}

Bytes EncodeHeader(const RunHeader& h) {
    Bytes out(std::begin(kMagic), std::end(kMagic));
    PutVarint(out, RunFormat::kVersion);
    // The fields carry no tags, so ReadHeader has to read them in exactly this order.
    for (const std::string* s : {&h.build, &h.season, &h.currentSeason, &h.tag, &h.ticket})
        PutText(out, *s, RunFormat::kMaxText);
    PutU32(out, h.seed);
    PutSigned(out, h.startFrame);
    PutDouble(out, h.startTime);
    PutDouble(out, h.startFixedAccumulator);
    PutFloat(out, h.startDeltaTime);
    const std::size_t n = std::min(h.carried.size(), RunFormat::kMaxCarried);
    // The count after the cut, so it matches the values that follow.
    PutVarint(out, n);
    for (std::size_t i = 0; i < n; ++i) {
        const CarriedValue& v = h.carried[i];
        PutText(out, v.name, RunFormat::kMaxText);
        out.push_back(static_cast<std::uint8_t>(v.kind));
        if (v.kind == CarriedValue::Kind::Int) PutSigned(out, v.i);
        if (v.kind == CarriedValue::Kind::Float) PutFloat(out, v.f);
        if (v.kind == CarriedValue::Kind::Text) PutText(out, v.text, RunFormat::kMaxText);
    }
    return out;
}

// Reads what the bytes hold and nothing more: every length and count is checked against what
// is left and against the format's limits before anything is kept.
class Reader {
public:
    Reader(std::span<const std::uint8_t> b, std::size_t at) : m_b(b), m_at(at) {}
    std::size_t at() const { return m_at; }
    bool Byte(std::uint8_t& v) {
        if (m_at >= m_b.size()) return false;
        v = m_b[m_at++];
        return true;
    }
    // Takes at most ten bytes. The tenth stands at shift 63 with room for one bit, so a value
    // above 1 there is refused, as is an eleventh byte.
    bool Varint(std::uint64_t& v) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            std::uint8_t b;
            if (!Byte(b)) return false;
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return shift < 63 || b <= 1;
        }
        return false;
    }
    bool Signed(std::int64_t& v) {
        std::uint64_t u;
        if (!Varint(u)) return false;
        // Reverses PutSigned: 5 gives 2 ^ -1 = -3.
        v = static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
        return true;
    }
    bool U32(std::uint32_t& v) {
        if (m_b.size() - m_at < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(m_b[m_at++]) << (8 * i);
        return true;
    }
    bool Float(float& f) {
        std::uint32_t v;
        if (!U32(v)) return false;
        f = std::bit_cast<float>(v);
        return true;
    }
    bool Double(double& d) {
        if (m_b.size() - m_at < 8) return false;
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(m_b[m_at++]) << (8 * i);
        d = std::bit_cast<double>(v);
        return true;
    }
    bool Text(std::string& s, std::size_t most) {
        std::uint64_t n;
        // The length is held against what is left before anything is copied, by a subtraction that
        // cannot wrap while m_at is within the bytes.
        if (!Varint(n) || n > most || n > m_b.size() - m_at) return false;
        s.assign(reinterpret_cast<const char*>(m_b.data() + m_at), static_cast<std::size_t>(n));
        m_at += static_cast<std::size_t>(n);
        return true;
    }

private:
    std::span<const std::uint8_t> m_b;
    std::size_t m_at;
};

// False with error left empty means the bytes ran out or a length was over its limit; DecodeRun
// then supplies the sentence. ReadHeader and ReadBody do the same.
bool ReadInput(Reader& r, RunInput& in, std::string& error) {
    std::uint8_t code;
    if (!r.Byte(code)) return false;
    // A touch or mouse phase above 3 falls through to the unknown kind: 0x14 is no touch.
    const std::uint8_t group = code & 0xf0, phase = code & 0x0f;
    if ((group == kTouch || group == kMouse) && phase <= 3) {
        in.kind = group == kTouch ? RunInput::Kind::Touch : RunInput::Kind::Mouse;
        in.phase = static_cast<RunInput::Phase>(phase);
        if (group == kTouch) {
            std::uint64_t finger;
            if (!r.Varint(finger)) return false;
            if (finger > RunFormat::kMaxFinger) {
                error = "the recording names a finger no screen has";
                return false;
            }
            in.finger = static_cast<int>(finger);
        }
    } else if (code == kKeyDown || code == kKeyUp) {
        in.kind = code == kKeyDown ? RunInput::Kind::KeyDown : RunInput::Kind::KeyUp;
        if (!r.Text(in.key, RunFormat::kMaxKey)) return false;
        if (in.key.empty()) {
            error = "the recording holds a key without a name";
            return false;
        }
        return true;
    } else if (code == kScreen) {
        in.kind = RunInput::Kind::Screen;
    } else {
        error = "the recording holds an input of no known kind";
        return false;
    }
    if (!r.Float(in.x) || !r.Float(in.y)) return false;
    const bool screen = in.kind == RunInput::Kind::Screen;
    // That is 65536 to either side. A touch may be negative; a screen has to be at least 1 by 1.
    const float most = 1 << 16;
    if (!std::isfinite(in.x) || !std::isfinite(in.y) || std::fabs(in.x) > most ||
        std::fabs(in.y) > most || (screen && (in.x < 1 || in.y < 1))) {
        error = screen ? "the recording holds a screen of no possible size"
                       : "the recording holds a touch off any possible screen";
        return false;
    }
    return true;
}

bool ReadHeader(Reader& r, RunHeader& h, std::string& error) {
    for (std::string* s : {&h.build, &h.season, &h.currentSeason, &h.tag, &h.ticket})
        if (!r.Text(*s, RunFormat::kMaxText)) return false;
    if (!r.U32(h.seed) || !r.Signed(h.startFrame) || !r.Double(h.startTime) ||
        !r.Double(h.startFixedAccumulator) || !r.Float(h.startDeltaTime))
        return false;
    // A session of a year at most, at the window's sixty frames a second.
    constexpr double kLongestSession = 366.0 * 24 * 3600;
    // The limits come to 31,622,400 seconds and 1,897,344,000 frames. isfinite is needed for NaN,
    // for which each of the comparisons is false.
    if (h.startFrame < 0 || h.startFrame > static_cast<std::int64_t>(kLongestSession * 60) ||
        !std::isfinite(h.startTime) || h.startTime < 0 || h.startTime > kLongestSession ||
        !std::isfinite(h.startFixedAccumulator) || h.startFixedAccumulator < 0 ||
        h.startFixedAccumulator > 1 || !std::isfinite(h.startDeltaTime) || h.startDeltaTime < 0 ||
        h.startDeltaTime > 1) {
        error = "the recording's starting clock is not one the game can have";
        return false;
    }
    std::uint64_t n;
    if (!r.Varint(n)) return false;
    // Checked before the resize, so a damaged count cannot ask for a huge allocation.
    if (n > RunFormat::kMaxCarried) {
        error = "the recording carries more state into the duel than the game has";
        return false;
    }
    h.carried.resize(static_cast<std::size_t>(n));
    for (CarriedValue& v : h.carried) {
        std::uint8_t kind;
        if (!r.Text(v.name, RunFormat::kMaxText) || !r.Byte(kind)) return false;
        if (kind > 2) {
            error = "the recording carries a value of no known kind";
            return false;
        }
        v.kind = static_cast<CarriedValue::Kind>(kind);
        if (v.kind == CarriedValue::Kind::Int && !r.Signed(v.i)) return false;
        if (v.kind == CarriedValue::Kind::Float && !r.Float(v.f)) return false;
        if (v.kind == CarriedValue::Kind::Float && !std::isfinite(v.f)) {
            error = "the recording carries a number that is not one";
            return false;
        }
        if (v.kind == CarriedValue::Kind::Text && !r.Text(v.text, RunFormat::kMaxText))
            return false;
    }
    return true;
}

// Reads tags until the end tag, the only way to return true. frames counts played frames with
// their repeats and inputs counts the inputs so far; both are held to their limits before anything
// is added.
bool ReadBody(Reader& r, RunRecording& out, std::string& error) {
    std::int64_t frames = 0;
    std::size_t inputs = 0;
    const auto tooLong = [&error] {
        error = "the recording holds more than an hour of play";
        return false;
    };
    for (;;) {
        std::uint8_t tag;
        if (!r.Byte(tag)) return false;
        if (tag == kEnd) {
            std::uint64_t total;
            if (!r.Varint(total)) return false;
            if (static_cast<std::uint64_t>(frames) != total) {
                error = "the recording's frame count does not match its frames";
                return false;
            }
            return true;
        }
        if (tag == kRepeat) {
            std::uint64_t k;
            if (!r.Varint(k)) return false;
            // A repeat takes its times from the frame before, and the writer never emits a count
            // of 0.
            if (out.frames.empty() || k == 0) {
                error = "the recording repeats a frame it does not have";
                return false;
            }
            // frames never exceeds kMaxFrames, so the subtraction is not negative and a huge k
            // cannot overflow a sum.
            if (k > static_cast<std::uint64_t>(RunFormat::kMaxFrames - frames)) return tooLong();
            frames += static_cast<std::int64_t>(k);
            RunFrame& last = out.frames.back();
            // Only times repeat, not inputs. A touch frame followed by repeat 3 becomes two
            // entries: the touch once, then three idle frames with the same times.
            if (last.inputs.empty() && last.repeat + k <= UINT32_MAX) {
                last.repeat += static_cast<std::uint32_t>(k);
            } else {
                out.frames.push_back(
                    {last.stepped, last.measured, static_cast<std::uint32_t>(k), {}});
            }
            continue;
        }
        if (!(tag & kFrame)) {
            error = "the recording holds a frame of no known kind";
            return false;
        }
        const std::uint8_t flags = tag & (kSteppedGiven | kMeasuredGiven);
        std::uint64_t n = (tag >> 2) & kInlineInputs;
        // The first frame has no earlier time to differ from, so it must bring its own.
        if (out.frames.empty() && !(flags & kSteppedGiven)) {
            error = "the recording holds a frame without its time";
            return false;
        }
        if (frames >= RunFormat::kMaxFrames) return tooLong();
        RunFrame f;
        f.stepped = out.frames.empty() ? 0 : out.frames.back().stepped;
        std::uint64_t change;
        if (flags & kSteppedGiven) {
            if (!r.Varint(change) || change > UINT32_MAX) return false;
            f.stepped = std::bit_cast<float>(Bits(f.stepped) ^ static_cast<std::uint32_t>(change));
        }
        f.measured = f.stepped;
        if (flags & kMeasuredGiven) {
            if (!r.Varint(change) || change > UINT32_MAX) return false;
            f.measured = std::bit_cast<float>(Bits(f.stepped) ^ static_cast<std::uint32_t>(change));
        }
        if (!std::isfinite(f.stepped) || !std::isfinite(f.measured) || f.stepped < 0) {
            error = "the recording holds a frame time that is not a time";
            return false;
        }
        if (n == kInlineInputs) {
            std::uint64_t more;
            if (!r.Varint(more) || more > RunFormat::kMaxInputsPerFrame) {
                error = "the recording holds more inputs than a player can give";
                return false;
            }
            n += more;
        }
        // The second test holds the run's total; inputs stays within kMaxInputs, so the
        // subtraction does not wrap.
        if (n > RunFormat::kMaxInputsPerFrame || n > RunFormat::kMaxInputs - inputs) {
            error = "the recording holds more inputs than a player can give";
            return false;
        }
        inputs += static_cast<std::size_t>(n);
        f.inputs.resize(static_cast<std::size_t>(n));
        for (RunInput& in : f.inputs)
            if (!ReadInput(r, in, error)) return false;
        ++frames;
        out.frames.push_back(std::move(f));
    }
}
}  // namespace

std::int64_t RunRecording::frameCount() const {
    std::int64_t n = 0;
    for (const RunFrame& f : frames) n += f.repeat;
    return n;
}

// Refuses a frame over a limit before changing anything, so the writer can still be finished with
// the frames it has.
bool RunWriter::AddFrame(float stepped, float measured, const std::vector<RunInput>& inputs) {
    if (m_frames >= RunFormat::kMaxFrames || inputs.size() > RunFormat::kMaxInputsPerFrame ||
        inputs.size() > RunFormat::kMaxInputs - m_inputs)
        return false;
    ++m_frames;
    m_inputs += inputs.size();
    // Bits are compared, not values: 0.0 and -0.0 are equal as numbers but must come back as they
    // were.
    const bool same =
        std::bit_cast<std::uint32_t>(stepped) == std::bit_cast<std::uint32_t>(m_stepped) &&
        std::bit_cast<std::uint32_t>(measured) == std::bit_cast<std::uint32_t>(m_measured);
    // m_any keeps a first frame from being taken for a repeat of the starting values. A frame with
    // inputs is always written out, but idle frames after it can repeat its times.
    if (m_any && same && inputs.empty()) {
        ++m_repeat;
        return true;
    }
    // The waiting repeats belong before the new frame's tag.
    FlushRepeat(m_body);
    m_repeat = 0;
    std::uint8_t flags = 0;
    if (!m_any || Bits(stepped) != Bits(m_stepped)) flags |= kSteppedGiven;
    if (Bits(measured) != Bits(stepped)) flags |= kMeasuredGiven;
    const unsigned inline_ = std::min<std::size_t>(inputs.size(), kInlineInputs);
    m_body.push_back(static_cast<std::uint8_t>(kFrame | (inline_ << 2) | flags));
    // The first frame is set against 0.0f, whose bits are all zero, so its time is written whole.
    // From 0x3C888889 to 0x3C88888B the change is 2, one byte instead of five.
    if (flags & kSteppedGiven) PutVarint(m_body, Bits(stepped) ^ Bits(m_any ? m_stepped : 0.0f));
    if (flags & kMeasuredGiven) PutVarint(m_body, Bits(measured) ^ Bits(stepped));
    if (inline_ == kInlineInputs) PutVarint(m_body, inputs.size() - kInlineInputs);
    for (const RunInput& in : inputs) PutInput(m_body, in);
    m_any = true;
    m_stepped = stepped;
    m_measured = measured;
    return true;
}

// Writes to the given buffer and leaves m_repeat alone: AddFrame flushes into the body and resets
// it, Finish flushes into its own copy.
void RunWriter::FlushRepeat(std::vector<std::uint8_t>& out) const {
    if (m_repeat == 0) return;
    out.push_back(kRepeat);
    PutVarint(out, m_repeat);
}

// Changes nothing in the writer, so it can be called again with another header or followed by more
// frames.
std::vector<std::uint8_t> RunWriter::Finish(const RunHeader& header) const {
    Bytes out = EncodeHeader(header);
    out.insert(out.end(), m_body.begin(), m_body.end());
    FlushRepeat(out);
    out.push_back(kEnd);
    PutVarint(out, static_cast<std::uint64_t>(m_frames));
    return out;
}

std::vector<std::uint8_t> EncodeRun(const RunRecording& run) {
    RunWriter w;
    for (const RunFrame& f : run.frames) {
        w.AddFrame(f.stepped, f.measured, f.inputs);
        // A repeated entry's inputs belong to its first frame only; the rest are added without.
        for (std::uint32_t i = 1; i < f.repeat; ++i) w.AddFrame(f.stepped, f.measured, {});
    }
    return w.Finish(run.header);
}

// offset moves past the run only on success. out is emptied first and may hold part of a run after
// a failure.
bool DecodeRun(std::span<const std::uint8_t> bytes, std::size_t& offset, RunRecording& out,
               std::string& error) {
    out = {};
    error.clear();
    if (bytes.size() > RunFormat::kMaxFileBytes) {
        error = "the recording is larger than any run of this game";
        return false;
    }
    Reader r(bytes, offset);
    std::uint8_t magic[4];
    for (auto& b : magic)
        if (!r.Byte(b)) {
            error = "the file is not a run recording";
            return false;
        }
    if (std::memcmp(magic, kMagic, 4) != 0) {
        error = "the file is not a run recording";
        return false;
    }
    std::uint64_t version;
    if (!r.Varint(version)) {
        error = "the recording is cut short";
        return false;
    }
    if (version != RunFormat::kVersion) {
        error = "the recording is of format version " + std::to_string(version) +
                ", this game reads version " + std::to_string(RunFormat::kVersion);
        return false;
    }
    if (!ReadHeader(r, out.header, error) || !ReadBody(r, out, error)) {
        if (error.empty()) error = "the recording is cut short or damaged";
        return false;
    }
    offset = r.at();
    return true;
}

// Reads runs laid end to end, as RunRecorder appends them. One bad run clears them all, and bytes
// left after the last run count as the start of another. Each success consumes at least the magic,
// so the loop ends.
bool DecodeRuns(std::span<const std::uint8_t> bytes, std::vector<RunRecording>& out,
                std::string& error) {
    out.clear();
    std::size_t at = 0;
    if (bytes.empty()) {
        error = "the file holds no run recording";
        return false;
    }
    while (at < bytes.size()) {
        RunRecording run;
        if (!DecodeRun(bytes, at, run, error)) {
            out.clear();
            return false;
        }
        out.push_back(std::move(run));
    }
    return true;
}

}  // namespace Velmora_Utils
