#include "engine/audio/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {
void U32(std::FILE* f, std::uint32_t v) {
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}
void U16(std::FILE* f, std::uint16_t v) {
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}
}  // namespace

bool WavWriter::Open(const std::string& path, int sampleRate) {
    Close();
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) return false;
    m_frames = 0;
    std::fwrite("RIFF", 1, 4, m_file);
    U32(m_file, 36);
    std::fwrite("WAVEfmt ", 1, 8, m_file);
    U32(m_file, 16);
    U16(m_file, 1);  // PCM
    U16(m_file, 2);
    U32(m_file, static_cast<std::uint32_t>(sampleRate));
    U32(m_file, static_cast<std::uint32_t>(sampleRate) * 4);
    U16(m_file, 4);
    U16(m_file, 16);
    std::fwrite("data", 1, 4, m_file);
    U32(m_file, 0);
    return true;
}

void WavWriter::Write(const float* stereo, int frames) {
    if (!m_file) return;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(frames) * 4);
    for (int i = 0; i < frames * 2; ++i) {
        float s = std::clamp(stereo[i], -1.0f, 1.0f);
        auto v = static_cast<std::int16_t>(std::lrint(s * 32767.0f));
        bytes[2 * i] = static_cast<unsigned char>(v & 0xff);
        bytes[2 * i + 1] = static_cast<unsigned char>((v >> 8) & 0xff);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), m_file);
    m_frames += frames;
}

void WavWriter::Close() {
    if (!m_file) return;
    const auto data = static_cast<std::uint32_t>(m_frames * 4);
    std::fseek(m_file, 4, SEEK_SET);
    U32(m_file, 36 + data);
    std::fseek(m_file, 40, SEEK_SET);
    U32(m_file, data);
    std::fclose(m_file);
    m_file = nullptr;
}

}  // namespace engine
