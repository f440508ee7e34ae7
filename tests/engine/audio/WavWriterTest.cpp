#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "engine/audio/WavWriter.h"

using engine::WavWriter;

namespace {
std::vector<unsigned char> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
std::uint32_t U32(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
}  // namespace

// The sizes in the header are 32 bits: past the limit they would wrap and the file would
// claim to be short or garbage. The writer stops at the limit instead, and says so.
TEST(WavWriter, StopsAtTheFormatsLimitWithAHeaderThatMatchesTheFile) {
    EXPECT_LE(WavWriter::kMostDataBytes + 36, 0xFFFFFFFFull);
    EXPECT_EQ(WavWriter::kMostDataBytes % 4, 0u);
    const std::string path = ::testing::TempDir() + "/tsubaro-limit.wav";
    struct Case {
        int frames;  // written in blocks of 10
        std::uint64_t limit;
        std::uint32_t expectFrames;
        bool limited;
    } cases[] = {{30, 400, 30, false}, {30, 100, 25, true}, {30, 102, 25, true}, {0, 0, 0, false}};
    const std::vector<float> block(20, 0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        WavWriter w;
        ASSERT_TRUE(w.Open(path, 48000, c.limit));
        for (int i = 0; i < c.frames; i += 10) w.Write(block.data(), 10);
        EXPECT_EQ(w.limitReached(), c.limited);
        EXPECT_TRUE(w.Close());
        const auto b = Bytes(path);
        ASSERT_EQ(b.size(), 44u + c.expectFrames * 4);
        EXPECT_EQ(U32(b, 4), 36 + c.expectFrames * 4) << "RIFF size";
        EXPECT_EQ(U32(b, 40), c.expectFrames * 4) << "data size";
    }
    std::remove(path.c_str());
}

TEST(WavWriter, AFullDiskIsReportedOnClose) {
    WavWriter w;
    ASSERT_TRUE(w.Open("/dev/full", 48000));
    const std::vector<float> block(2 * 4096, 0.25f);
    for (int i = 0; i < 4; ++i) w.Write(block.data(), 4096);
    EXPECT_FALSE(w.Close());
    EXPECT_EQ(w.error(), "No space left on device");
}
