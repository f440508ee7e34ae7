/*
 * Plays through the main menu as a user would, with clicks and keys, and checks the stored
 * settings, the scene that follows, the sound and the way out. The key HowToPlay_IsOn steers most
 * cases: when absent or 1, Play shows the lesson first, and at 0 it loads the duel directly. Loads
 * and fades take several frames, so cases step the engine until the scene changes or for a known
 * number of frames. Cases that need stored values at start set them in Prepare, the others write
 * to the store before they click.
 */
#include <gtest/gtest.h>

#include <set>

#include "MenuWorld.h"
#include "engine/input/InputService.h"
#include "engine/tween/TweenService.h"
#include "engine/ui/Image.h"
#include "framework/audio/AudioManager.h"
#include "framework/audio/EventPaths.h"

namespace Paths = Velmora_Utils::AudioManagement::EventPaths;
using Velmora_Utils::AudioManagement::AudioManager;

class MainMenu : public MenuWorld {
protected:
    // Starts counting the loads of a scene; the count lands in loads, and the return value is
    // always 0. It must be called before the action under test. Each call adds another listener on
    // the same counter, so calling it twice for one scene would count each load double.
    int CountLoads(const std::string& scene) {
        int* n = &loads;
        eng->AddSceneLoaded([n, scene](const engine::Scene& s, engine::LoadSceneMode) {
            if (s.name == scene) ++*n;
        });
        return 0;
    }
    // The duel the lesson led to, then back in the menu as a player comes back to it.
    bool DuelAndBack() {
        // Expects a load to be under way already, as it is after a button of the lesson was
        // pressed, and gives false if the duel does not come.
        if (!StepUntilScene("GameLevel")) return false;
        eng->LoadSceneImmediate("MainMenu");
        Frames(2);
        return true;
    }
    int loads = 0;
};

TEST_F(MainMenu, TheFirstPlayOpensTheLessonAndStoresItAsOn) {
    ASSERT_FALSE(store().HasKey("HowToPlay_IsOn"));
    ASSERT_TRUE(Click("PlayButton"));
    // The value is read before any frame runs, so the click itself must store it. The default of
    // -1 tells a missing key from a stored 0.
    EXPECT_EQ(store().GetInt("HowToPlay_IsOn", -1), 1);
    // A load with its fade takes at most 20 frames in the fade test below, so after 60 the duel
    // would be here if a load had begun.
    Frames(60);
    EXPECT_NE(Shown("HowToPlayPanel"), nullptr);
    EXPECT_EQ(eng->activeScene().name, "MainMenu") << "the lesson comes first";
    EXPECT_NE(Shown("PlayButton"), nullptr) << "still there, under the panel";
    EXPECT_FALSE(Click("PlayButton")) << "the panel takes the taps";
}

TEST_F(MainMenu, TurningTheLessonOffStoresZeroAndTheNextPlayGoesStraightToTheDuel) {
    ASSERT_TRUE(Click("PlayButton"));
    Frames(2);
    ASSERT_TRUE(Click("HowToPlayNoMore"));
    EXPECT_EQ(store().GetInt("HowToPlay_IsOn", -1), 0);
    EXPECT_EQ(Shown("HowToPlayPanel"), nullptr);
    EXPECT_EQ(Shown("PlayButton"), nullptr);
    ASSERT_TRUE(StepUntilScene("GameLevel"));

    // The scene is loaded again but the store stays, which makes this the player's next visit.
    eng->LoadSceneImmediate("MainMenu");
    Frames(2);
    ASSERT_TRUE(Click("PlayButton"));
    EXPECT_EQ(Shown("HowToPlayPanel"), nullptr);
    // The limit of 30 frames leaves room for the load and the fade, but none for waiting on a
    // lesson.
    EXPECT_TRUE(StepUntilScene("GameLevel", 30)) << "a load and a 0.2 s fade";
}

TEST_F(MainMenu, KeepingTheLessonStoresOneAndShowsItAgain) {
    ASSERT_TRUE(Click("PlayButton"));
    Frames(2);
    ASSERT_TRUE(Click("HowToPlayOK"));
    EXPECT_EQ(store().GetInt("HowToPlay_IsOn", -1), 1);
    ASSERT_TRUE(DuelAndBack());
    ASSERT_TRUE(Click("PlayButton"));
    Frames(1);
    EXPECT_NE(Shown("HowToPlayPanel"), nullptr);
}

TEST_F(MainMenu, HowToPlayOnTheSettingsBoardBringsBackALessonTurnedOff) {
    ASSERT_TRUE(Click("PlayButton"));
    Frames(2);
    ASSERT_TRUE(Click("HowToPlayNoMore"));
    ASSERT_TRUE(DuelAndBack());
    // Confirms that the lesson is still off after the round trip, so the 1 read further down can
    // only come from the How to play button.
    ASSERT_EQ(store().GetInt("HowToPlay_IsOn", -1), 0);

    ASSERT_TRUE(Click("HowToPlayButton"));
    Frames(1);
    EXPECT_NE(Shown("HowToPlayPanel"), nullptr) << "the lesson at once";
    EXPECT_EQ(store().GetInt("HowToPlay_IsOn", -1), 1);
    EXPECT_EQ(eng->activeScene().name, "MainMenu");
    // Its OK plays the duel, and the next play shows the lesson first again.
    ASSERT_TRUE(Click("HowToPlayOK"));
    ASSERT_TRUE(DuelAndBack());
    ASSERT_TRUE(Click("PlayButton"));
    Frames(1);
    EXPECT_NE(Shown("HowToPlayPanel"), nullptr);
}

TEST_F(MainMenu, EveryRoundButtonShowsItsOwnIcon) {
    // Closing the credits is not quitting the game: the two must not look alike.
    std::set<std::string> icons;
    for (const char* button :
         {"ExitButton", "CreditsClose", "HowToPlayButton", "AudioSwitch", "VibeSwitch"}) {
        engine::GameObject* o = eng->Find(button, true);
        ASSERT_NE(o, nullptr) << button;
        engine::GameObject* icon = o->FindChild("Icon");
        // Switches have no child named Icon; for them the picture of their on state is compared.
        if (!icon) icon = o->FindChild("On");
        ASSERT_NE(icon, nullptr) << button;
        const engine::Sprite* sprite = icon->GetComponent<engine::Image>()->sprite;
        ASSERT_NE(sprite, nullptr) << button;
        // insert reports false when the name is already in the set, so two buttons sharing one
        // sprite are caught. Sprites are compared by name, not by their pixels.
        EXPECT_TRUE(icons.insert(sprite->name).second) << button << " repeats " << sprite->name;
    }
}

TEST_F(MainMenu, ADoubleTapOnPlayStartsOneLoad) {
    // With the lesson off, the first tap starts the load at once, and a second tap could start
    // another.
    store().SetInt("HowToPlay_IsOn", 0);
    CountLoads("GameLevel");
    ASSERT_TRUE(Click("PlayButton"));
    EXPECT_FALSE(Click("PlayButton")) << "the control hid itself";
    Frames(1);
    EXPECT_FALSE(Click("PlayButton"));
    ASSERT_TRUE(StepUntilScene("GameLevel"));
    // A second load would need no more than these extra frames to arrive and be counted.
    Frames(30);
    EXPECT_EQ(loads, 1);
}

TEST_F(MainMenu, TheFadeToBlackRunsOnceTheLoadIsReadyAndTheDuelComesWhenItEnds) {
    store().SetInt("HowToPlay_IsOn", 0);
    ASSERT_TRUE(Click("PlayButton"));
    engine::GameObject* fade = eng->Find("FadeToBlack", true);
    ASSERT_NE(fade, nullptr);
    int framesBlack = 0;
    float lastAlpha = 0;
    // The limit turns a load that never finishes into a failed check instead of an endless loop.
    while (eng->activeScene().name == "MainMenu" && framesBlack < 200) {
        eng->Step(1.0f / 60);
        // Leaving before the colour is read keeps lastAlpha at its value from the menu's last
        // frame.
        if (eng->activeScene().name != "MainMenu") break;
        lastAlpha = fade->GetComponent<engine::Image>()->color.a;
        ++framesBlack;
    }
    EXPECT_EQ(eng->activeScene().name, "GameLevel");
    EXPECT_GE(lastAlpha, 0.9f) << "the menu went black before the duel came";
    // The fade alone takes 0.2 x 60 = 12 frames, and with three for the load about 15 are
    // expected, so 20 leaves little slack.
    EXPECT_GE(framesBlack, 12) << "three load frames and a 0.2 s fade";
    EXPECT_LE(framesBlack, 20);
}

TEST_F(MainMenu, TheMenuStartsTheMusicAndRainThatRunOnIntoTheDuel) {
    AudioManager* audio = AudioManager::Instance;
    EXPECT_TRUE(audio->GetEvent(Paths::Soundtrack)->IsPlaying());
    EXPECT_TRUE(audio->GetEvent(Paths::Rain)->IsPlaying());
    store().SetInt("HowToPlay_IsOn", 0);
    ASSERT_TRUE(Click("PlayButton"));
    ASSERT_TRUE(StepUntilScene("GameLevel"));
    Frames(2);
    EXPECT_TRUE(audio->GetEvent(Paths::Soundtrack)->IsPlaying()) << "the one main track";
}

class MainMenuVolumes : public MenuWorld {
protected:
    // The volume is stored in Prepare because the menu reads it while starting; a test body would
    // come too late.
    void Prepare() override { store().SetFloat("vol_ost", 0.35f); }
};

TEST_F(MainMenuVolumes, AStoredMusicVolumeReachesTheGlobalParameterAtStart) {
    EXPECT_FLOAT_EQ(rec().global("vol_ost"), 0.35f);
    // Counts the recorded calls and not the value, since a parameter set to its default would look
    // the same as one left alone.
    EXPECT_EQ(rec().Count("global vol_fx"), 0) << "nothing stored, nothing set";
}

TEST_F(MainMenu, WithNothingStoredNoVolumeIsSet) {
    EXPECT_EQ(rec().Count("global vol_ost"), 0);
    EXPECT_EQ(rec().Count("global vol_fx"), 0);
}

TEST_F(MainMenu, TwoQuickEscapesStartOneExit) {
    auto& input = eng->GetService<engine::InputService>();
    input.InjectKey("Escape");
    Frames(1);
    ASSERT_NE(Shown("ExitFade"), nullptr);
    input.InjectKey("Escape");
    Frames(1);
    EXPECT_FALSE(eng->quitRequested()) << "the fade comes first";
    auto* fade = Shown("ExitFade")->GetComponent<engine::Image>();
    EXPECT_GT(fade->color.a, 0.0f);
    // Kill returns how many tweens it ended on the image, so 1 proves that the second key press
    // did not add another. It also stops the fade before the exit is reached.
    EXPECT_EQ(engine::Tweens().Kill(fade), 1) << "one fade, the second press ignored";
}

TEST_F(MainMenu, TheExitControlFadesOutAndQuits) {
    ASSERT_TRUE(Click("ExitButton"));
    // The fade must outlast 5 frames and be done by 15, which is between about 0.08 s and 0.25 s.
    Frames(5);
    EXPECT_FALSE(eng->stopped());
    Frames(10);
    EXPECT_TRUE(eng->stopped());
}

TEST_F(MainMenu, EscapeDoesNothingInTheDuel) {
    eng->LoadSceneImmediate("GameLevel");
    Frames(2);
    eng->GetService<engine::InputService>().InjectKey("Escape");
    // An exit from the menu is over within 15 frames, so 60 are ample for one to show up here.
    Frames(60);
    EXPECT_FALSE(eng->quitRequested());
    EXPECT_EQ(eng->activeScene().name, "GameLevel");
}

TEST_F(MainMenu, LeavesRoomForTheOnlineControls) {
    // Inactive objects count too: the controls only have to exist, not be visible.
    for (const char* slot : {"RankingSlot", "PlayerTagSlot", "CreditsTapTarget"})
        EXPECT_NE(eng->Find(slot, true), nullptr) << slot;
}
