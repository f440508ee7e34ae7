#include <gtest/gtest.h>

#include "engine/audio/AudioTestKit.h"
#include "engine/audio/Mixer.h"
#include "framework/audio/AudioManager.h"
#include "framework/audio/AudioManagerBuilder.h"
#include "framework/audio/EventPaths.h"

using audiotest::AudioWorld;
using engine::AudioProject;
namespace paths = Velmora_Utils::AudioManagement::EventPaths;
using Velmora_Utils::AudioManagement::AudioManager;

namespace {

class GameMix : public AudioWorld {
protected:
    GameMix() : AudioWorld(AudioProject::Game()) { RenderIntoBuffer(); }
    AudioManager* Manager() {
        return Velmora_Utils::AudioManagement::BuildAudioManager(*eng, audio().project(), {});
    }
    // One second of the duel: the main track under a beep, a footstep and a slash each
    // quarter second. Music only, effects only, or both.
    std::vector<float> Second(bool music, bool effects) {
        out.clear();
        AudioManager* m = AudioManager::Instance;
        if (music) m->PlayEvent(paths::MainTrack);
        for (int quarter = 0; quarter < 4; ++quarter) {
            if (effects) {
                m->PlayEventOneShot(paths::Beep);
                m->PlayEventOneShot(paths::Step);
                m->PlayEventOneShot(paths::SamuraiSlashHit);
            }
            Frames(15);
        }
        m->StopEvent(paths::MainTrack);
        audio().GetBus("Bus:/").stopAllEvents(engine::StopMode::Immediate);
        return out;
    }
    std::vector<float> RenderEvent(const std::string& path, int frames) {
        out.clear();
        auto id = audio().CreateInstance(path);
        audio().Start(id);
        Frames(frames);
        audio().Stop(id, engine::StopMode::Immediate);
        audio().Release(id);
        return out;
    }
};

}  // namespace

TEST_F(GameMix, ASecondOfTheDuelIsHeardAndTheBusSilencesIt) {
    Manager();
    std::vector<float> both = Second(true, true);
    ASSERT_EQ(both.size(), 2u * 48000u);
    EXPECT_GT(audiotest::Rms(both), 0.02);

    audio().GetBus("Bus:/").setVolume(0);
    std::vector<float> muted = Second(true, true);
    EXPECT_EQ(audiotest::Rms(muted), 0.0);
}

TEST_F(GameMix, EffectsVolumeScalesEffectsOnly) {
    Manager();
    std::vector<float> fx = Second(false, true), music = Second(true, false);
    audio().SetParameterByName("vol_fx", 0.5f, true);
    std::vector<float> fxHalf = Second(false, true), musicAgain = Second(true, false);
    EXPECT_GT(audiotest::Rms(fx), 0.01);
    EXPECT_NEAR(audiotest::Rms(fxHalf) / audiotest::Rms(fx), 0.5, 0.01);
    EXPECT_NEAR(audiotest::Rms(musicAgain) / audiotest::Rms(music), 1.0, 0.01);
    audio().SetParameterByName("vol_ost", 0.0f, true);
    EXPECT_EQ(audiotest::Rms(Second(true, false)), 0.0);
}

TEST_F(GameMix, BonusParametersSwitchSectionsAndPlayRestarts) {
    auto id = audio().CreateInstance(paths::MainTrack);
    audio().Start(id);
    engine::Mixer& mixer = *rec().mixer();
    const auto& track = audio().project().events[audio().project().FindEvent(paths::MainTrack)];
    const int normal = 0, bonus = 1;
    ASSERT_EQ(track.sound.sections[bonus], "bonus");
    Frames(20);
    EXPECT_EQ(mixer.SectionOf(id), normal);
    audio().SetParameter(id, "bonus tap", 1);
    audio().SetParameter(id, "bonus end", 0);
    Frames(15);  // within a beat (0.45 s at 132 bpm)
    EXPECT_EQ(mixer.SectionOf(id), bonus);
    audio().SetParameter(id, "bonus tap", 0);
    audio().SetParameter(id, "bonus end", 1);
    Frames(30);
    EXPECT_EQ(mixer.SectionOf(id), normal);
    audio().SetParameter(id, "bonus tap", 1);
    audio().SetParameter(id, "bonus end", 0);
    Frames(30);
    EXPECT_EQ(mixer.SectionOf(id), bonus) << "the second crazy tap switches again";
    audio().SetParameter(id, "play", 1);
    Frames(1);
    EXPECT_EQ(mixer.SectionOf(id), normal) << "play starts the track from its beginning";
}

TEST_F(GameMix, TheLastHeartMufflesTheMusicAndBringsTheHeartbeat) {
    std::vector<float> calm = RenderEvent(paths::MainTrack, 120);
    audio().SetParameterByName(paths::LastHeartParam, 1, true);
    std::vector<float> last = RenderEvent(paths::MainTrack, 120);
    EXPECT_LT(audiotest::HighBandRms(last), 0.2 * audiotest::HighBandRms(calm));
    EXPECT_GT(audiotest::HighBandRms(calm), 0.002);
    // The heartbeat's second thump (step 2 of each bar) sounds where the track has nothing
    // else low: 0.29 s to 0.34 s into the first bar at 132 bpm.
    auto low = [](const std::vector<float>& s) {
        return audiotest::FilteredRms(s, engine::FilterType::LowPass, 120, 13920, 16320);
    };
    EXPECT_GT(low(last), 4 * low(calm));
}

TEST_F(GameMix, EachSoundIsWhatItsMomentCallsFor) {
    struct Case {
        const char* path;
        double minCrossings, maxCrossings;  // per second, while audible
        double maxSeconds;                  // how long it lasts, 0 for a loop
    };
    const Case cases[] = {
        {paths::Beep, 2400, 2900, 0.1},              // a 1.3 kHz tone
        {paths::Step, 60, 600, 0.12},                // a soft low thud
        {paths::Heartbeat01, 60, 200, 0.2},          // a low thump
        {paths::SamuraiSlashHit, 800, 12000, 0.35},  // a swish of band-passed noise
        {paths::NinjaSweep, 800, 12000, 0.3},
        {paths::TvStatic, 3000, 30000, 0},  // broadband noise
        {paths::NinjaThunder, 100, 4000, 2.5},
    };
    for (const Case& c : cases) {
        std::vector<float> s = RenderEvent(c.path, 30);
        double zc = audiotest::CrossingsPerSecond(s, 48000);
        EXPECT_GE(zc, c.minCrossings) << c.path;
        EXPECT_LE(zc, c.maxCrossings) << c.path;
        EXPECT_GT(audiotest::Rms(s), 0.005) << c.path;
        const auto& e = audio().project().events[audio().project().FindEvent(c.path)];
        if (c.maxSeconds > 0)
            EXPECT_LE(e.length, c.maxSeconds) << c.path;
        else
            EXPECT_TRUE(e.looping) << c.path;
    }
}

TEST_F(GameMix, TheMixerNeverHoldsMoreVoicesThanItsPool) {
    for (int i = 0; i < engine::Mixer::MaxVoices + 10; ++i)
        audio().PlayOneShot(paths::NinjaThunder);
    Frames(1);
    EXPECT_EQ(rec().mixer()->activeVoices(), engine::Mixer::MaxVoices);
    for (float s : out) ASSERT_LE(std::fabs(s), 1.0f);
}

namespace {

// The master bus of a bare mixer over the test project.
class MasterBus : public ::testing::Test {
protected:
    static constexpr int Rate = engine::Mixer::DefaultSampleRate;
    void Start(engine::Mixer& m, const char* path) {
        engine::AudioCommand c;
        c.type = engine::AudioCommandType::Start;
        c.instance = m_next++;
        c.index = static_cast<std::uint16_t>(m.project().FindEvent(path));
        m.Apply(c);
    }
    void StopAll(engine::Mixer& m) {
        engine::AudioCommand c;
        c.type = engine::AudioCommandType::StopAll;
        c.index = 0;
        m.Apply(c);
    }
    static std::vector<float> Render(engine::Mixer& m, float seconds) {
        std::vector<float> s(2 * static_cast<std::size_t>(seconds * Rate));
        m.Render(s.data(), static_cast<int>(s.size() / 2));
        return s;
    }
    static float Peak(const std::vector<float>& s) {
        float p = 0;
        for (float x : s) p = std::max(p, std::fabs(x));
        return p;
    }
    std::uint32_t m_next = 1;
};

}  // namespace

// Twenty saw loops sum far past full scale: every sample stays under the ceiling, none is cut
// flat at full scale, and the mix is held down, not silenced.
TEST_F(MasterBus, ALoudSumStaysUnderFullScale) {
    engine::Mixer m(audiotest::Project());
    for (int i = 0; i < 20; ++i) Start(m, "event:/t/loop");
    const std::vector<float> s = Render(m, 1);
    EXPECT_LE(Peak(s), engine::Mixer::MasterCeiling);
    EXPECT_LT(Peak(s) * 32767, 32767 - 1000) << "a 16-bit render never reaches full scale";
    EXPECT_GT(Peak(s), 0.9f * engine::Mixer::MasterCeiling);
    EXPECT_LT(m.LimiterGain(), 0.5f);
}

// A mix under the ceiling is the sum times the headroom and nothing else: halving the master
// volume halves every sample, and after a loud passage the gain comes back to 1.
TEST_F(MasterBus, AQuietMixPassesUnchangedAndTheGainComesBack) {
    engine::Mixer full(audiotest::Project()), half(audiotest::Project());
    engine::AudioCommand v;
    v.type = engine::AudioCommandType::SetBusVolume;
    v.index = 0;
    v.value = 0.5f;
    half.Apply(v);
    Start(full, "event:/t/shot");
    Start(half, "event:/t/shot");
    const std::vector<float> a = Render(full, 0.2f), b = Render(half, 0.2f);
    ASSERT_GT(Peak(a), 0.1f);
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(b[i], 0.5f * a[i], 1e-6f) << i;
    EXPECT_EQ(full.LimiterGain(), 1.0f);

    engine::Mixer after(audiotest::Project());
    for (int i = 0; i < 20; ++i) Start(after, "event:/t/loop");
    Render(after, 0.5f);
    ASSERT_LT(after.LimiterGain(), 0.5f);
    StopAll(after);
    Render(after, 1.5f);  // ten release times of silence
    EXPECT_NEAR(after.LimiterGain(), 1.0f, 1e-3f);
    Start(after, "event:/t/shot");
    const std::vector<float> c = Render(after, 0.2f);
    EXPECT_NEAR(Peak(c), Peak(a), 1e-3f * Peak(a));
}
