#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace engine {

// A 16-bit PCM stereo WAV file, written as it goes; the header's sizes are patched on Close.
// The format counts its bytes in 32 bits: a run that reaches that limit stops being written
// there and says so through limitReached(), so the file is always a whole, valid WAV.
class WavWriter {
public:
    // The most sample bytes a WAV file can hold (the RIFF size counts 36 more), in whole frames.
    static constexpr std::uint64_t kMostDataBytes = (0xFFFFFFFFull - 36) / 4 * 4;

    WavWriter() = default;
    ~WavWriter() { Close(); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // `mostDataBytes` lowers the limit (tests).
    bool Open(const std::string& path, int sampleRate,
              std::uint64_t mostDataBytes = kMostDataBytes);
    void Write(const float* stereo, int frames);  // samples clipped to [-1, 1]
    // False when any write failed (a full disk): the file is not what the run played.
    bool Close();
    bool isOpen() const { return m_file != nullptr; }
    std::int64_t frames() const { return m_frames; }
    bool limitReached() const { return m_limitReached; }
    bool failed() const { return m_failed; }
    const std::string& error() const { return m_error; }

private:
    void Put(const void* bytes, std::size_t size);
    std::FILE* m_file = nullptr;
    std::int64_t m_frames = 0;
    std::uint64_t m_mostFrames = 0;
    bool m_limitReached = false;
    bool m_failed = false;
    std::string m_error;
};

}  // namespace engine
