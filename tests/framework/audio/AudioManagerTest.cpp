/*
 * Tests the audio manager against a recorded audio backend: the stored on/off switch, playing and
 * stopping events by path, the set-up per scene, and what a second manager does. The manager
 * collects the emitters below its own object into a map by path, and play, stop and lookup go
 * through that map. The switch lives in the settings under "Audio" and is read when a manager is
 * created, so a test stores it before calling Build. Assertions look at the recorded calls, which
 * are cleared wherever earlier ones would disturb a count.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioTestKit.h"
#include "engine/storage/Settings.h"
#include "framework/audio/AudioManager.h"
#include "framework/audio/AudioManagerBuilder.h"
#include "framework/audio/EventPaths.h"
#include "framework/audio/ParametersSetter.h"

using audiotest::AudioWorld;
using engine::LogLevel;
using Velmora::Tsubaro::EventParam;
using Velmora::Tsubaro::ParametersSetter;
using Velmora_Utils::AudioManagement::AudioManager;
using Velmora_Utils::AudioManagement::BuildAudioManager;
using Velmora_Utils::AudioManagement::SceneAudiosContainer;

namespace {

class AudioManagerTest : public AudioWorld {
protected:
    // Gives the manager an emitter for each event of the test project, which is why paths of that
    // project resolve without further set-up.
    AudioManager* Build(std::vector<SceneAudiosContainer> records = {},
                        const std::string& name = "AudioManager") {
        return BuildAudioManager(*eng, audio().project(), std::move(records), name);
    }
    void StoreAudio(int value) { eng->settings().SetInt("Audio", value); }
    void Scenes(std::initializer_list<const char*> names) {
        // The scenes are empty; only their names matter, for matching the records.
        for (const char* n : names) eng->RegisterScene(n, [](engine::Engine&) {});
    }
};

const std::string kLoop = "event:/t/loop", kCut = "event:/t/cut", kShot = "event:/t/shot";

}  // namespace

TEST_F(AudioManagerTest, FirstStartStoresTheSwitchOnAndLeavesTheBusAlone) {
    AudioManager* m = Build();
    EXPECT_TRUE(m->m_on);
    EXPECT_EQ(AudioManager::Instance, m);
    // The default of -1 would show through if the manager had not written the setting itself.
    EXPECT_EQ(eng->settings().GetInt("Audio", -1), 1);
    EXPECT_EQ(rec().Count("bus"), 0);
    EXPECT_EQ(rec().Count("stop all"), 0);
    EXPECT_TRUE(m->gameObject().persistent());
    EXPECT_EQ(m->m_eventEmitters.size(), audio().project().events.size());
}

TEST_F(AudioManagerTest, StoredSwitchIsAppliedAtCreation) {
    struct Case {
        int stored;
        bool on;
        const char* busCall;
    };
    // Only 1 means on. A 7 counts as off and is written back as 0, so the setting holds 0 or 1
    // from then on.
    for (Case c : {Case{1, true, "bus Bus:/ volume=1"}, Case{0, false, "bus Bus:/ volume=0"},
                   Case{7, false, "bus Bus:/ volume=0"}}) {
        // The manager of the case before still exists. With Instance left in place the new one
        // would be a second manager instead of the one in charge.
        AudioManager::Instance = nullptr;
        rec().ClearCalls();
        StoreAudio(c.stored);
        AudioManager* m = Build();
        EXPECT_EQ(m->m_on, c.on) << c.stored;
        EXPECT_EQ(eng->settings().GetInt("Audio"), c.on ? 1 : 0);
        EXPECT_EQ(rec().Count(c.busCall), 1) << c.stored;
        // Switching off also cuts what is sounding, beyond setting the volume to 0; switching on
        // sends no stop.
        EXPECT_EQ(rec().Count("stop all Bus:/ immediate"), c.on ? 0 : 1);
    }
}

TEST_F(AudioManagerTest, WithAudioOffNothingStartsButTheRestStillWorks) {
    StoreAudio(0);
    AudioManager* m = Build();
    rec().ClearCalls();
    m->PlayEvent(kLoop);
    m->PlayEventOneShot(kShot);
    EXPECT_EQ(rec().Count("start"), 0);
    EXPECT_FALSE(m->GetEvent(kLoop)->IsPlaying());
    // A global parameter reaches the backend even with the audio off, so the mix is right when it
    // comes back.
    m->SetParam("heart", 1);
    EXPECT_EQ(rec().global("heart"), 1);
    EXPECT_NE(m->GetEvent(kLoop), nullptr);
    // No instance is running to take the value. The emitter keeps it and hands it over when the
    // event starts further down.
    m->GetEvent(kLoop)->SetParameter("level", 0.5f);
    m->StopEvent(kLoop);
    EXPECT_FALSE(log.Contains("Event \"" + kLoop + "\" does not exist", LogLevel::Warning));

    // Flips the switch, here from off to on; the call takes no target state.
    m->SetAudioState();
    m->PlayEvent(kLoop);
    EXPECT_TRUE(m->GetEvent(kLoop)->IsPlaying());
    EXPECT_EQ(audio().GetParameter(m->GetEvent(kLoop)->instance(), "level"), 0.5f);
}

TEST_F(AudioManagerTest, SwitchingOffStopsAtOnceAndOnRestartsNothing) {
    AudioManager* m = Build();
    m->PlayEvent(kLoop);  // would fade out if stopped normally
    m->PlayEvent(kCut);
    m->SetAudioState();
    EXPECT_FALSE(m->m_on);
    EXPECT_FALSE(m->GetEvent(kLoop)->IsPlaying()) << "no fade-out under the switch";
    EXPECT_FALSE(m->GetEvent(kCut)->IsPlaying());
    m->SetAudioState();
    // A few frames are run so that a delayed restart would show too.
    Frames(5);
    EXPECT_TRUE(m->m_on);
    EXPECT_EQ(eng->settings().GetInt("Audio"), 1);
    EXPECT_EQ(rec().busVolume("Bus:/"), 1);
    EXPECT_FALSE(m->GetEvent(kLoop)->IsPlaying());
    EXPECT_FALSE(m->GetEvent(kCut)->IsPlaying());
}

TEST_F(AudioManagerTest, PlayingAPlayingEventLeavesItAlone) {
    AudioManager* m = Build();
    m->PlayEvent(kLoop);
    Frames(10);
    m->PlayEvent(kLoop);
    EXPECT_EQ(rec().Count("start event:/t/loop"), 1);
    // Starts the fade-out, during which the event still counts as playing, so the Play that
    // follows is ignored.
    m->StopEvent(kLoop);
    m->PlayEvent(kLoop);
    EXPECT_EQ(rec().Count("start event:/t/loop"), 1) << "a fading event still plays";
    // One frame more than half a second; by then the fade is over and the event can start again.
    Frames(31);
    m->PlayEvent(kLoop);
    EXPECT_EQ(rec().Count("start event:/t/loop"), 2);
}

TEST_F(AudioManagerTest, UnregisteredPathsWarnAndDoNothing) {
    AudioManager* m = Build();
    // Building may record calls of its own, and the last check wants the record completely empty.
    rec().ClearCalls();
    const std::string missing = "event:/t/missing";
    struct Case {
        const char* op;
        std::function<void()> call;
        std::string warning;
    };
    const Case cases[] = {
        {"play", [&] { m->PlayEvent(missing); }, "Event \"event:/t/missing\" does not exist"},
        {"one-shot", [&] { m->PlayEventOneShot(missing); },
         "Event \"event:/t/missing\" does not exist"},
        {"stop", [&] { m->StopEvent(missing); }, "Event \"event:/t/missing\" does not exist"},
        {"lookup", [&] { EXPECT_EQ(m->GetEvent(missing), nullptr); },
         "Event \"event:/t/missing\" does not exist. NULL is returned by default"},
    };
    for (const Case& c : cases) {
        log.Clear();
        c.call();
        // Exactly one message per call, so a missing path is not reported twice on its way through
        // the manager.
        ASSERT_EQ(log.entries().size(), 1u) << c.op;
        EXPECT_EQ(log.entries()[0].text, c.warning) << c.op;
        EXPECT_EQ(log.entries()[0].level, LogLevel::Warning) << c.op;
    }
    EXPECT_TRUE(rec().calls().empty());
}

TEST_F(AudioManagerTest, AOneShotNeedsAnEmitterUnderTheManager) {
    engine::GameObject* root = Make("AudioManager");
    AudioManager* m;
    {
        // The manager is added before its child. The open scope delays its search for emitters
        // until the child and its path exist.
        engine::Engine::BuildScope build(*eng);
        m = root->AddComponent<AudioManager>();
        auto* hidden = Make("hidden", root);
        hidden->SetActive(false);
        hidden->AddComponent<engine::AudioEventEmitter>()->m_event = kLoop;
    }
    EXPECT_EQ(m->m_eventEmitters.count(kLoop), 1u) << "inactive emitters count";
    m->PlayEventOneShot(kShot);  // in the project, but no emitter
    EXPECT_TRUE(log.Contains("Event \"event:/t/shot\" does not exist", LogLevel::Warning));
    EXPECT_EQ(rec().Count("start"), 0);
}

TEST_F(AudioManagerTest, OneShotsAreIndependentOfTheEmitter) {
    AudioManager* m = Build();
    m->PlayEventOneShot(kShot);
    m->PlayEventOneShot(kShot);
    EXPECT_EQ(rec().Count("start event:/t/shot"), 2);
    // Each one-shot has an instance of its own, so the event's emitter never counts as playing.
    EXPECT_FALSE(m->GetEvent(kShot)->IsPlaying());
}

TEST_F(AudioManagerTest, DuplicatePathsKeepTheFirstEmitterAndSaySo) {
    engine::GameObject* root = Make("AudioManager");
    AudioManager* m;
    engine::AudioEventEmitter* first;
    {
        engine::Engine::BuildScope build(*eng);
        m = root->AddComponent<AudioManager>();
        first = Make("a", root)->AddComponent<engine::AudioEventEmitter>();
        first->m_event = kLoop;
        Make("b", root)->AddComponent<engine::AudioEventEmitter>()->m_event = kLoop;
    }
    // The order below the root decides: "a" was added first and keeps the path.
    EXPECT_EQ(m->m_eventEmitters.at(kLoop), first);
    EXPECT_TRUE(log.Contains(
        "Event \"event:/t/loop\" has two emitters under AudioManager; the first one (on a) is kept",
        LogLevel::Error));
}

TEST_F(AudioManagerTest, SceneRecordsApplyParamsThenEventsOnEveryLoad) {
    Scenes({"MainMenu", "GameLevel", "Credits"});
    std::vector<SceneAudiosContainer> records = {
        {"MainMenu", {kLoop, kCut}, {{"heart", 0.25f}}},
        {"GameLevel", {kLoop}, {{"heart", 1}}},
        {"GameLevel", {kShot}, {{"heart", 0.5f}}},  // a second record of a name: never used
    };
    // The manager is built inside the splash scene and persists, so it sees each later load.
    eng->RegisterScene("Splash", [&](engine::Engine&) { Build(records); });
    eng->LoadSceneImmediate("Splash");
    EXPECT_EQ(rec().Count("start"), 0) << "no record for the splash";

    eng->LoadSceneImmediate("MainMenu");
    // The last three calls show the order: the parameter is set before the events start, so they
    // begin with the right value. The numbers after # tell the started instances apart.
    std::vector<std::string> menu(rec().calls().end() - 3, rec().calls().end());
    EXPECT_EQ(menu, (std::vector<std::string>{"global heart=0.25", "start event:/t/loop #1",
                                              "start event:/t/cut #2"}));

    eng->LoadSceneImmediate("GameLevel");
    EXPECT_EQ(rec().global("heart"), 1);
    EXPECT_EQ(rec().Count("start event:/t/loop"), 1) << "still playing, not restarted";
    EXPECT_EQ(rec().Count("start event:/t/shot"), 0);

    eng->LoadSceneImmediate("Credits");
    EXPECT_TRUE(AudioManager::Instance->GetEvent(kCut)->IsPlaying()) << "music goes on";

    rec().ClearCalls();
    eng->LoadSceneImmediate("MainMenu");
    // Both events are still playing from the first visit, so only the parameter is applied again.
    EXPECT_EQ(rec().calls(), (std::vector<std::string>{"global heart=0.25"}));
}

TEST_F(AudioManagerTest, ASecondManagerLeavesTheFirstInCharge) {
    Scenes({"Next"});
    AudioManager* first = Build();
    // Its record would start kCut on the next load. As no start is recorded there, a manager that
    // is not in charge plays nothing.
    AudioManager* second = Build({{"Next", {kCut}, {}}}, "Another");
    EXPECT_EQ(AudioManager::Instance, first);
    EXPECT_FALSE(second->gameObject().persistent());
    EXPECT_EQ(second->m_eventEmitters.size(), first->m_eventEmitters.size());
    eng->LoadSceneImmediate("Next");  // the second goes with its scene, its set-up with it
    EXPECT_EQ(AudioManager::Instance, first);
    EXPECT_EQ(eng->FindObjectsOfType<AudioManager>().size(), 1u);
    EXPECT_EQ(rec().Count("start"), 0);
}

TEST_F(AudioManagerTest, ParametersSetterSetsGlobalAndEventValuesOnce) {
    AudioManager* m = Build();
    auto* setter = Make("setter")->AddComponent<ParametersSetter>();
    // The fields are: global or not, the parameter's name, its value, and the event path for
    // values that are not global. The third entry names an unknown event, which warns but does not
    // hold up the others.
    setter->m_params = {EventParam{true, "heart", 0.75f, ""},
                        EventParam{false, "level", 0.5f, kLoop},
                        EventParam{false, "level", 0.1f, "event:/t/missing"}};
    Frames(1);
    EXPECT_EQ(rec().global("heart"), 0.75f);
    // 0 means that no instance exists yet.
    EXPECT_EQ(m->GetEvent(kLoop)->instance(), 0u) << "kept for the instance still to come";
    m->PlayEvent(kLoop);
    EXPECT_EQ(audio().GetParameter(m->GetEvent(kLoop)->instance(), "level"), 0.5f);
    EXPECT_TRUE(
        log.Contains("Event \"event:/t/missing\" does not exist. NULL is returned by default",
                     LogLevel::Warning));
    // More frames must not send the global value again.
    Frames(5);
    EXPECT_EQ(rec().Count("global heart"), 1);
}

TEST(AudioManagerGame, TheGameManagerCarriesAnEmitterForEveryPathTheGameUses) {
    // A plain TEST without the fixture, so the class-level state is reset by hand here and once
    // more at the end.
    engine::ClassState::ResetAll();
    // Declared before the engine and so destroyed after it.
    engine::Debug::Capture log;
    engine::Engine eng;
    namespace paths = Velmora_Utils::AudioManagement::EventPaths;
    AudioManager* m = Velmora_Utils::AudioManagement::BuildGameAudioManager(eng);
    std::vector<const char*> used = {paths::MainTrack, paths::TvStatic,    paths::Credits,
                                     paths::Rain,      paths::Confirm,     paths::Beep,
                                     paths::Step,      paths::Heartbeat01, paths::Heartbeat02};
    for (auto& c : paths::SamuraiClips) used.push_back(c.path);
    for (auto& c : paths::NinjaClips) used.push_back(c.path);
    // A path without an emitter would only show in the game as a warning and a missing sound, so
    // each one is looked up here.
    for (const char* p : used) EXPECT_EQ(m->m_eventEmitters.count(p), 1u) << p;
    auto* main = m->GetEvent(paths::MainTrack);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->m_allowFadeout);
    EXPECT_FALSE(m->GetEvent(paths::TvStatic)->m_allowFadeout);
    // The scene records name events and parameters as text. Events need an emitter, and a
    // parameter unknown to the project would read back as NaN.
    for (auto& record : Velmora_Utils::AudioManagement::GameSceneAudiosContainers()) {
        for (auto& e : record.m_events) EXPECT_EQ(m->m_eventEmitters.count(e), 1u) << e;
        for (auto& p : record.m_params)
            EXPECT_FALSE(
                std::isnan(eng.GetService<engine::AudioSystem>().GetParameterByName(p.m_paramName)))
                << p.m_paramName;
    }
    // Building the whole set without a message also rules out paths with two emitters, which are
    // logged as errors.
    EXPECT_TRUE(log.entries().empty());
    engine::ClassState::ResetAll();
}
