/*
 * Writes float stereo as a 16-bit PCM WAV file. Open writes a header for an empty file, Write
 * appends samples up to a frame limit, and Close goes back to fill in the real sizes, so the
 * header is right only after Close.
 */
#include "engine/audio/WavWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace engine {

namespace {
// Bytes are stored low first, as WAV requires, whatever the machine's own order.
void U32(unsigned char* b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
}
void U16(unsigned char* b, std::uint16_t v) {
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
}
}  // namespace

void WavWriter::Put(const void* bytes, std::size_t size) {
    // After the first failure later writes are skipped, so the first reason is kept and Close
    // reports it.
    if (m_failed) return;
    if (std::fwrite(bytes, 1, size, m_file) != size) {
        m_failed = true;
        m_error = std::strerror(errno);
    }
}

bool WavWriter::Open(const std::string& path, int sampleRate, std::uint64_t mostDataBytes) {
    Close();
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) {
        m_error = std::strerror(errno);
        return false;
    }
    m_frames = 0;
    // A frame takes four bytes, so a limit of 1000 bytes allows 250 frames.
    m_mostFrames = std::min(mostDataBytes, kMostDataBytes) / 4;
    m_limitReached = m_failed = false;
    m_error.clear();
    unsigned char h[44];
    std::memcpy(h, "RIFF", 4);
    // The size excludes the first eight bytes of the 44-byte header, leaving 36 before any data.
    U32(h + 4, 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    U32(h + 16, 16);
    U16(h + 20, 1);  // PCM
    U16(h + 22, 2);
    U32(h + 24, static_cast<std::uint32_t>(sampleRate));
    U32(h + 28, static_cast<std::uint32_t>(sampleRate) * 4);
    U16(h + 32, 4);
    U16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    U32(h + 40, 0);
    Put(h, sizeof h);
    return true;
}

void WavWriter::Write(const float* stereo, int frames) {
    if (!m_file || frames <= 0) return;
    const auto room = static_cast<std::int64_t>(m_mostFrames) - m_frames;
    // At the limit a block is cut, not refused: with room for 100 frames, 512 arriving store 100
    // and set the flag.
    if (frames > room) {
        m_limitReached = true;
        frames = static_cast<int>(std::max<std::int64_t>(room, 0));
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(frames) * 4);
    for (int i = 0; i < frames * 2; ++i) {
        // Clamping first keeps the scaled value within 16 bits; full scale becomes 32767 or
        // -32767.
        float s = std::clamp(stereo[i], -1.0f, 1.0f);
        auto v = static_cast<std::int16_t>(std::lrint(s * 32767.0f));
        bytes[2 * i] = static_cast<unsigned char>(v & 0xff);
        bytes[2 * i + 1] = static_cast<unsigned char>((v >> 8) & 0xff);
    }
    Put(bytes.data(), bytes.size());
    m_frames += frames;
}

bool WavWriter::Close() {
    // Closing again only repeats the earlier result.
    if (!m_file) return !m_failed;
    const auto data = static_cast<std::uint32_t>(m_frames * 4);
    unsigned char b[4];
    if (std::fseek(m_file, 4, SEEK_SET) == 0) {
        // For 48000 frames the data size is 192000 and this field is 192036.
        U32(b, 36 + data);
        Put(b, 4);
    }
    if (std::fseek(m_file, 40, SEEK_SET) == 0) {
        U32(b, data);
        Put(b, 4);
    }
    // Buffered bytes may fail to reach the disk only now, so flush and close are checked too,
    // without replacing an earlier error.
    if (std::fflush(m_file) != 0 && !m_failed) {
        m_failed = true;
        m_error = std::strerror(errno);
    }
    if (std::fclose(m_file) != 0 && !m_failed) {
        m_failed = true;
        m_error = std::strerror(errno);
    }
    m_file = nullptr;
    return !m_failed;
}

}  // namespace engine
