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
