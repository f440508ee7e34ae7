/*
 * Checks the settings controls inside the whole menu. The tests click switches and move sliders,
 * then read the effect in the audio events, the values sent to the audio recorder, the stored
 * settings and the on and off pictures of a switch. Vibration is followed through the recording
 * device. A derived fixture fills the store with volumes first, to show how the sliders take them
 * up.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../scenes/menu/MenuWorld.h"
#include "engine/device/Haptics.h"
#include "engine/ui/Slider.h"
#include "framework/audio/AudioManager.h"
#include "framework/audio/EventPaths.h"
#include "framework/vibration/VibrationManager.h"

namespace Paths = Velmora_Utils::AudioManagement::EventPaths;
using Velmora_Utils::AudioManagement::AudioManager;
using Velmora_Utils::VibrationModule::VibrationManager;

namespace {

class SettingsControls : public MenuWorld {
protected:
    bool Playing(const char* path) { return AudioManager::Instance->GetEvent(path)->IsPlaying(); }
    engine::Slider* SliderOf(const char* name) {
        return eng->Find(name)->GetComponent<engine::Slider>();
    }
    // A run sends one cancel at its end, so this counts finished runs, however many vibrate
    // commands they sent.
    int Cancels() {
        int n = 0;
        for (auto& c : eng->GetService<engine::Haptics>().recording()->calls())
            n += c.kind == engine::RecordingHaptics::Kind::Cancel;
        return n;
    }
};

}  // namespace

TEST_F(SettingsControls, AudioOffStopsMusicAndRainAtOnceAndOnRestartsBoth) {
    ASSERT_TRUE(Playing(Paths::Soundtrack));
    ASSERT_TRUE(Playing(Paths::Rain));
    ASSERT_TRUE(Click("AudioSwitch"));
    EXPECT_FALSE(Playing(Paths::Soundtrack)) << "stopped in the same frame, no fade";
    EXPECT_FALSE(Playing(Paths::Rain));
    // The fallback of -1 tells a key that was never stored from a stored 0.
    EXPECT_EQ(store().GetInt("Audio", -1), 0);
    EXPECT_EQ(eng->Find("AudioSwitch")->FindChild("On")->activeSelf(), false);
    EXPECT_EQ(eng->Find("AudioSwitch")->FindChild("Off")->activeSelf(), true);
    Frames(30);
    EXPECT_FALSE(Playing(Paths::Soundtrack)) << "nothing comes back by itself";

    ASSERT_TRUE(Click("AudioSwitch"));
    EXPECT_TRUE(Playing(Paths::Soundtrack));
    EXPECT_TRUE(Playing(Paths::Rain));
    EXPECT_EQ(store().GetInt("Audio", -1), 1);
    EXPECT_EQ(eng->Find("AudioSwitch")->FindChild("On")->activeSelf(), true);
    EXPECT_EQ(eng->Find("AudioSwitch")->FindChild("Off")->activeSelf(), false);
}

TEST_F(SettingsControls, ASliderMovedWithAudioOffStillSetsAndStoresItsVolume) {
    ASSERT_TRUE(Click("AudioSwitch"));
    // Makes sure the click really switched audio off; with it on, the checks below would prove
    // nothing about this case.
    ASSERT_FALSE(AudioManager::Instance->m_on);
    SliderOf("MusicSlider")->SetValue(0.4f);
    SliderOf("EffectsSlider")->SetValue(0.25f);
    EXPECT_FLOAT_EQ(rec().global("vol_ost"), 0.4f);
    EXPECT_FLOAT_EQ(rec().global("vol_fx"), 0.25f);
    EXPECT_FLOAT_EQ(store().GetFloat("vol_ost"), 0.4f);
    EXPECT_FLOAT_EQ(store().GetFloat("vol_fx"), 0.25f);
}

TEST_F(SettingsControls, VibrationOnConfirmsOnceAtStartAndOnlyWhenSwitchedOn) {
    // Gives UI_SELECT time to finish, since a run is counted at its cancel.
    Frames(30);
    EXPECT_EQ(Cancels(), 1) << "one run of UI_SELECT for the switch's start";
    EXPECT_TRUE(VibrationManager::Instance->m_on);
    ASSERT_TRUE(Click("VibeSwitch"));
    Frames(30);
    // The count is a running total, so 1 here means no new run.
    EXPECT_EQ(Cancels(), 1) << "switching off is silent";
    EXPECT_EQ(store().GetInt("Vibe", -1), 0);
    EXPECT_TRUE(eng->Find("VibeSwitch")->FindChild("Off")->activeSelf());
    ASSERT_TRUE(Click("VibeSwitch"));
    Frames(30);
    EXPECT_EQ(Cancels(), 2) << "switching on confirms itself";
    EXPECT_TRUE(eng->Find("VibeSwitch")->FindChild("On")->activeSelf());
}

// The turn is the value times -48 degrees a second, and 60 frames make a second: 0.5 gives -24.
// The angle before is read after the new value is set, so a case does not depend on the turn left
// by the one before it.
TEST_F(SettingsControls, HandlesSpinClockwiseWithTheirSlidersValue) {
    struct Case {
        float value, degreesPerSecond;
    };
    for (Case c : {Case{0.5f, -24}, Case{1, -48}, Case{0, 0}}) {
        SliderOf("MusicSlider")->SetValue(c.value);
        engine::GameObject* handle = eng->Find("MusicSliderHandle");
        float before = handle->transform().localEulerAngles().z;
        Frames(60);
        EXPECT_NEAR(handle->transform().localEulerAngles().z - before, c.degreesPerSecond, 0.01f)
            << c.value;
    }
}

namespace {
// A stored effects volume equal to the slider's own value, and a music volume that differs.
class StoredVolumes : public SettingsControls {
protected:
    // The counts in the test depend on these values being in the store before the sliders start.
    void Prepare() override {
        store().SetFloat("vol_fx", 1.0f);
        store().SetFloat("vol_ost", 0.5f);
    }
};
}  // namespace

TEST_F(StoredVolumes, AStoredValueEqualToTheSlidersFiresNothingAndOneThatDiffersMovesIt) {
    // Play's start sets both from the store; the sliders add a set only for the one that moved.
    EXPECT_EQ(rec().Count("global vol_fx"), 1);
    EXPECT_EQ(rec().Count("global vol_ost"), 2);
    EXPECT_FLOAT_EQ(SliderOf("EffectsSlider")->value(), 1.0f);
    EXPECT_FLOAT_EQ(SliderOf("MusicSlider")->value(), 0.5f);
}
