/*
 * Checks the SDL backend against a live audio thread, first by itself and then behind the
 * AudioSystem. The fixture picks the driver through the environment before a test opens its
 * device. Mixing runs on another thread, so the tests poll frame counts and peaks instead of
 * expecting a result at once, and they skip when no device opens.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/AudioTestKit.h"
#include "engine/audio/SdlAudioBackend.h"

using audiotest::AudioWorld;

namespace {
// SDL's dummy driver runs the real audio thread and callback without a sound card.
class SdlAudio : public AudioWorld {
protected:
    SdlAudio() {
        const char* before = std::getenv("SDL_AUDIODRIVER");
        // The value is copied into a string because setenv may invalidate the pointer that getenv
        // returned.
        if (before) m_saved = before, m_had = true;
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    ~SdlAudio() override {
        if (m_had)
            setenv("SDL_AUDIODRIVER", m_saved.c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }
    // Waits (a bounded while) for the audio thread to get somewhere.
    template <class F>
    static bool Eventually(F done) {
        // At most 300 sleeps of 10 ms, about 3 s in all. `done` is asked once more at the end, so
        // it must bear repeated calls.
        for (int i = 0; i < 300 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    }
    std::string m_saved;
    bool m_had = false;
};
}  // namespace

TEST_F(SdlAudio, StartsMixesWhatTheMainThreadSendsAndStops) {
    std::string error;
    auto device = engine::SdlAudioBackend::Open(audiotest::Project(), &error);
    if (!device) GTEST_SKIP() << "SDL audio with the dummy driver did not open: " << error;
    EXPECT_EQ(device->driver(), "dummy");
    // A peak of zero tells something only after the callback has mixed some frames.
    ASSERT_TRUE(Eventually([&] { return device->framesMixed() > 0; }));
    EXPECT_EQ(device->peak(), 0.0f) << "nothing plays yet";

    engine::AudioCommand start;
    start.type = engine::AudioCommandType::Start;
    start.instance = 7;
    start.index = static_cast<std::uint16_t>(audiotest::Project()->FindEvent("event:/t/cut"));
    device->Submit(start);
    const auto mixed = device->framesMixed();
    EXPECT_TRUE(Eventually([&] { return device->peak() > 0.01f; }));
    EXPECT_TRUE(Eventually([&] { return device->framesMixed() > mixed + 4800; }));
    EXPECT_EQ(device->dropped(), 0u);
    device.reset();  // closes the device while its thread runs
}

TEST_F(SdlAudio, TheAudioSystemPlaysThroughTheDevice) {
    if (!audio().OpenDevice()) GTEST_SKIP() << "SDL audio with the dummy driver did not open";
    EXPECT_EQ(audio().recording(), nullptr);
    auto* device = dynamic_cast<engine::SdlAudioBackend*>(&audio().backend());
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(audio().PlayOneShot("event:/t/shot"));
    EXPECT_TRUE(Eventually([&] { return device->peak() > 0.01f; }));
    // Ten frames of 1/60 s make about 0.17 s, longer than the shot's envelope of 0.01 + 0.04 +
    // 0.05 = 0.1 s, so its instance has ended.
    Frames(10);
    EXPECT_EQ(audio().instanceCount(), 0);
}
