#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace engine {

// A 16-bit PCM stereo WAV file, written as it goes; the header's sizes are patched on Close.
class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter() { Close(); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool Open(const std::string& path, int sampleRate);
    void Write(const float* stereo, int frames);  // samples clipped to [-1, 1]
    void Close();
    bool isOpen() const { return m_file != nullptr; }
    std::int64_t frames() const { return m_frames; }

private:
    std::FILE* m_file = nullptr;
    std::int64_t m_frames = 0;
};

}  // namespace engine
