/*
 * Plays events through the audio system in a test world at 60 frames a second. Most tests compare
 * what is still playing with the calls the recorder noted, which needs no sound device. Those
 * about glides, filters and the WAV file also render, and read the mixer's values or the samples
 * themselves. Time moves only through Frames, so lengths and fades are checked as frame counts.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/audio/AudioEventEmitter.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioTestKit.h"

using audiotest::AudioWorld;
using engine::AudioEventEmitter;

namespace {
class AudioSystemTest : public AudioWorld {
protected:
    // Only sets the emitter up; nothing starts until the test calls Play.
    AudioEventEmitter* Emitter(const std::string& path, bool allowFadeout = true) {
        auto* e = Make("emitter")->AddComponent<AudioEventEmitter>();
        e->m_event = path;
        e->m_allowFadeout = allowFadeout;
        return e;
    }
};
}  // namespace

TEST_F(AudioSystemTest, StoppingCountsAsPlayingUntilTheFadeOutEnds) {
    struct Case {
        const char* path;
        bool allowFadeout;
        int framesStillPlaying;  // after Stop, at 60 frames a second
    };
    const Case cases[] = {
        {"event:/t/loop", true, 30},  // fades over 0.5 s
        {"event:/t/loop", false, 0},  // the emitter cuts it
        {"event:/t/cut", true, 0},    // the event does not fade
    };
    for (const Case& c : cases) {
        auto* e = Emitter(c.path, c.allowFadeout);
        e->Play();
        Frames(3);
        e->Stop();
        // The limit of 100 frames turns a sound that never stops into a failed comparison instead
        // of a hang.
        int frames = 0;
        while (e->IsPlaying() && frames < 100) Frames(1), ++frames;
        EXPECT_EQ(frames, c.framesStillPlaying) << c.path << " " << c.allowFadeout;
        const auto* r = rec().instance(e->instance());
        ASSERT_NE(r, nullptr);
        // The record keeps what the stop asked for, not what was heard: event:/t/cut is stopped
        // with a fade allowed, yet ends at once because the event has none.
        EXPECT_EQ(r->lastStopFaded, c.allowFadeout);
    }
}

TEST_F(AudioSystemTest, OneShotsEndByThemselvesAndOverlap) {
    EXPECT_TRUE(audio().PlayOneShot("event:/t/shot"));
    Frames(2);
    EXPECT_TRUE(audio().PlayOneShot("event:/t/shot"));
    EXPECT_EQ(audio().instanceCount(), 2);
    Frames(5);  // 0.117 s: the first (0.1 s long) has ended and gone
    EXPECT_EQ(audio().instanceCount(), 1);
    // The second shot has now had seven frames, 0.117 s, and is past its 0.1 s too.
    Frames(2);
    EXPECT_EQ(audio().instanceCount(), 0);
    // An unknown path is refused without a start, so the counts below stay at two.
    EXPECT_FALSE(audio().PlayOneShot("event:/t/none"));
    EXPECT_EQ(rec().Count("start event:/t/shot"), 2);
    EXPECT_EQ(rec().Count("release event:/t/shot"), 2);
}

TEST_F(AudioSystemTest, PlayingAgainCutsTheLoopButLetsAOneShotRingOn) {
    auto* loop = Emitter("event:/t/loop");
    loop->Play();
    auto first = loop->instance();
    // The emitter moves on to a new instance each time. A loop's old instance is stopped at once,
    // since it would not end by itself; a one-shot's is left to finish.
    loop->Play();
    EXPECT_NE(loop->instance(), first);
    EXPECT_EQ(audio().State(first), engine::PlaybackState::Stopped);

    auto* shot = Emitter("event:/t/shot");
    shot->Play();
    auto ringing = shot->instance();
    shot->Play();
    EXPECT_TRUE(audio().IsPlaying(ringing));
}

TEST_F(AudioSystemTest, ParametersSetBeforeStartArriveWithTheStartAtOnce) {
    auto* e = Emitter("event:/t/loop");
    // There is no instance yet, so the emitter keeps the value and sends it right after the start.
    // It goes out as instant, so the sound does not glide in from the default.
    e->SetParameter("level", 0.25f);
    e->Play();
    e->SetParameter("level", 0.5f);
    e->SetParameter("level", 0.75f, true);
    const std::vector<std::string> expected = {
        "start event:/t/loop #1", "param event:/t/loop #1 level=0.25 instant",
        "param event:/t/loop #1 level=0.5", "param event:/t/loop #1 level=0.75 instant"};
    EXPECT_EQ(rec().calls(), expected);
    EXPECT_FALSE(e->m_params.empty());
}

TEST_F(AudioSystemTest, ParameterChangesGlideUnlessSetInstantly) {
    // Has to come before the mixer is read, because the glide is checked on the mixer's own value
    // and not on the recorded calls.
    RenderIntoBuffer();
    engine::Mixer& mixer = *rec().mixer();
    const int heart = audio().project().FindGlobal("heart");
    struct Case {
        bool instant;
        float afterOneFrame;  // 1/60 s of a 0.05 s glide from 0 to 1
    };
    for (Case c : {Case{false, 1.0f / 3}, Case{true, 1.0f}}) {
        // Set instantly, so that each case starts from exactly 0 whatever the one before left
        // behind.
        audio().SetParameterByName("heart", 0, true);
        Frames(1);
        audio().SetParameterByName("heart", 1, c.instant);
        // One frame is 1/60 s, a third of the 0.05 s glide. Three more make 0.067 s, by which time
        // it has arrived.
        Frames(1);
        EXPECT_NEAR(mixer.GlobalValue(heart), c.afterOneFrame, 0.02) << c.instant;
        Frames(3);
        EXPECT_FLOAT_EQ(mixer.GlobalValue(heart), 1.0f);
    }
}

TEST_F(AudioSystemTest, UnknownNamesChangeNothing) {
    // Creating an instance is not itself recorded, so the empty call list at the end shows that
    // none of the refused requests got through.
    auto id = audio().CreateInstance("event:/t/loop");
    EXPECT_FALSE(audio().SetParameter(id, "nope", 1));
    EXPECT_FALSE(audio().SetParameterByName("level", 1)) << "an event's parameter is not global";
    EXPECT_FALSE(audio().SetParameterByName("centre", 1)) << "the engine mixer's is not global";
    EXPECT_FALSE(audio().GetBus("Bus:/nope").isValid());
    EXPECT_EQ(audio().CreateInstance("event:/nope"), 0u);
    EXPECT_TRUE(rec().calls().empty());
}

TEST_F(AudioSystemTest, TheRecordAnswersEachGlobalWithItsLastSetValue) {
    // The second argument is the answer for a name that was never set.
    EXPECT_EQ(rec().global("heart", -7), -7) << "never set";
    EXPECT_TRUE(audio().SetParameterByName("heart", 0.25f));
    EXPECT_TRUE(audio().SetParameterByName("heart", 0.75f));
    EXPECT_TRUE(audio().SetMixerFloat("centre", 1200));
    EXPECT_EQ(rec().global("heart"), 0.75f);
    EXPECT_EQ(rec().global("centre"), 1200);
    EXPECT_EQ(rec().global("nope", -7), -7);
}

TEST_F(AudioSystemTest, BusStopsEverythingBelowItImmediately) {
    auto* a = Emitter("event:/t/loop");
    auto* b = Emitter("event:/t/cut");
    a->Play();
    b->Play();
    audio().PlayOneShot("event:/t/shot");
    engine::Bus bus = audio().GetBus("Bus:/");
    ASSERT_TRUE(bus.isValid());
    EXPECT_TRUE(bus.setVolume(0));
    EXPECT_TRUE(bus.stopAllEvents(engine::StopMode::Immediate));
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_FALSE(b->IsPlaying());
    // The two that remain belong to the emitters, which still hold their instances though these
    // have stopped.
    EXPECT_EQ(audio().instanceCount(), 2) << "the released one-shot is gone";
    EXPECT_EQ(rec().busVolume("Bus:/"), 0);
    EXPECT_EQ(rec().Count("stop all Bus:/ immediate"), 1);
}

TEST_F(AudioSystemTest, AudioSourceFilterFollowsTheMixerParameter) {
    RenderIntoBuffer();
    auto* src = Make("source")->AddComponent<engine::AudioSource>();
    src->m_clip = "drone";
    src->Play();
    EXPECT_TRUE(src->isPlaying());
    Frames(30);
    double low = audiotest::HighBandRms(out, 1500);
    // Dropped so that the second measurement holds only samples rendered after the change.
    out.clear();
    EXPECT_TRUE(src->outputAudioMixer().SetFloat("centre", 3000));
    float value = 0;
    EXPECT_TRUE(src->outputAudioMixer().GetFloat("centre", value));
    EXPECT_EQ(value, 3000);
    Frames(30);
    double high = audiotest::HighBandRms(out, 1500);
    // Both halves play the same drone for 30 frames, so the stronger high band can only come from
    // the raised filter setting.
    EXPECT_GT(high, 3 * low);
    src->Stop();
    EXPECT_FALSE(src->isPlaying());
}

TEST_F(AudioSystemTest, RendersTheSimulatedClockIntoAStereoWav) {
    std::string path = ::testing::TempDir() + "tsubaro_audio_test.wav";
    ASSERT_TRUE(audio().RenderToWav(path));
    audio().PlayOneShot("event:/t/shot");
    Frames(60);
    // The file is read back only after this call, which completes it.
    audio().FinishWav();
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
    std::remove(path.c_str());
    // A 44-byte header, then one second of sound: 60 frames give 48000 samples for each of two
    // channels at two bytes, four bytes a pair.
    ASSERT_EQ(b.size(), 44u + 48000u * 4u);
    // WAV numbers are little-endian, so the byte at the higher address is shifted up.
    auto u16 = [&](int at) { return b[at] | b[at + 1] << 8; };
    auto u32 = [&](int at) { return u16(at) | u16(at + 2) << 16; };
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 12), "WAVE");
    EXPECT_EQ(u16(22), 2);  // channels
    EXPECT_EQ(u32(24), 48000);
    EXPECT_EQ(u16(34), 16);  // bits
    EXPECT_EQ(u32(40), 48000 * 4);
    int loud = 0;
    // The cast to 16 bits brings the sign back. Without it the bytes FF FF would count as 65535, a
    // loud sample, instead of -1.
    for (std::size_t i = 44; i + 1 < b.size(); i += 2)
        loud += std::abs(static_cast<std::int16_t>(b[i] | b[i + 1] << 8)) > 1000;
    EXPECT_GT(loud, 1000) << "the beep is in the file";
}

TEST_F(AudioSystemTest, WithoutADeviceItRecordsAndSaysSoOnce) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied at once, because the pointer from getenv may no longer hold after setenv changes the
    // variable.
    std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    EXPECT_FALSE(audio().OpenDevice());
    if (before)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    // With no device to open, the system falls back to the recorder, and playing goes on working
    // against it.
    ASSERT_NE(audio().recording(), nullptr);
    int lines = 0;
    for (auto& e : log.entries()) lines += e.text.find("no audio device") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(audio().PlayOneShot("event:/t/shot"));
    Frames(10);
    EXPECT_EQ(rec().Count("start event:/t/shot"), 1);
}
