#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "TestWorld.h"
#include "duel/TimeController.h"
#include "duel/TimeScaleChanges.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "fighters/Samurai.h"
#include "framework/events/GameEventListener.h"
#include "scenes/GameScenes.h"
#include "scenes/level/LevelAssets.h"

using namespace Velmora::Tsubaro;

namespace {

// The level as the game builds it, its events raised by hand: each case checks that one
// event's calls run in the order the turn needs.
class LevelWiring : public TestWorld {
protected:
    void SetUp() override {
        tsubaro::RegisterGameScenes(*eng);
        // The run's persistent objects, then straight into the duel.
        eng->LoadSceneImmediate(tsubaro::kBootScene);
        eng->LoadSceneImmediate("GameLevel");
        Frames(2);
        ASSERT_EQ(eng->activeScene().name, "GameLevel");
    }
    tsubaro::LevelAssets& a() { return tsubaro::LevelAssets::Get(); }
    template <class T>
    T* Get(const char* object) {
        engine::GameObject* o = eng->Find(object, true);
        return o ? o->GetComponent<T>() : nullptr;
    }
    std::size_t Marks() { return eng->Find("RegisterBar", true)->children().size(); }
    // Counts the raises of an event from now on.
    int* Count(Velmora_Utils::GameEvent::GameEvent& e) {
        engine::Engine::BuildScope scope(*eng);
        auto* l = Make("counter")->AddComponent<Velmora_Utils::GameEvent::GameEventListener>();
        l->Event = &e;
        int* n = &m_counts.emplace_back(0);
        l->Response.Add([n] { ++*n; });
        return n;
    }
    std::deque<int> m_counts;
};

}  // namespace

TEST_F(LevelWiring, EachEventCallsItsListenersInTheTurnsOrder) {
    struct Case {
        const char* name;
        std::function<void()> check;
    };
    const Case cases[] = {
        // The register, the crazy-tap sound and the white flash read the last-turn flag, so
        // the turn controller clears it after them all.
        {"a failed crazy tap",
         [&] {
             TimeController::m_isLastTurn = true;
             auto* sound = Get<engine::AudioSource>("MultitapSound");
             ASSERT_NE(sound, nullptr);
             sound->Play();
             const std::size_t marks = Marks();
             a().actionFailed.Raise();
             EXPECT_EQ(Marks(), marks) << "a lost crazy tap leaves no register mark";
             EXPECT_FALSE(sound->isPlaying()) << "the crazy-tap sound stops";
             EXPECT_EQ(Get<engine::Image>("WhiteFlash")->color, engine::Color::white());
             EXPECT_FALSE(TimeController::m_isLastTurn);
         }},
        {"a failed ordinary action",
         [&] {
             const std::size_t marks = Marks();
             a().actionFailed.Raise();
             EXPECT_EQ(Marks(), marks + 1);
             EXPECT_NE(Get<engine::Image>("WhiteFlash")->color, engine::Color::white());
         }},
        // The ninja picks this turn's attack before the samurai chooses the guard that meets
        // it: kicks and the sweep only meet the second one.
        {"won turns, each blocked",
         [&] {
             auto* samurai = Get<Samurai>("Samurai");
             int kicks = 0;
             for (int turn = 0; turn < 24; ++turn) {
                 a().ninjaCurrentAttack.value = turn % 2 ? 4 : 6;  // the turn before
                 a().currentBlockProbability.value = 100;
                 a().actionSucceeded.Raise();
                 const int attack = a().ninjaCurrentAttack.value;
                 if (attack < 6) continue;
                 ++kicks;
                 EXPECT_EQ(samurai->m_currentState, static_cast<int>(SamuraiState::Bloqueo2))
                     << "attack " << attack;
             }
             EXPECT_GT(kicks, 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimeController::m_isLastTurn = false;
        Get<engine::Image>("WhiteFlash")->color = engine::Color::clear();
        c.check();
        Frames(1);
    }
}

// The continue event advances the turn before the samurai walks in: the walk is timed by the
// new turn's game speed.
TEST_F(LevelWiring, ContinueAdvancesTheTurnBeforeTheWalk) {
    TimeScaleChanges fast;
    fast.m_turnsLimit = 25;
    fast.m_changes = {{1, 0, {2.0f}}, {30, 0, {2.0f}}};
    Get<TimeController>("TimeController")->m_timeScaleChanges = &fast;
    int* prepared = Count(a().prepareQTE);
    a().continueDuel.Raise();
    ASSERT_EQ(TimeController::m_timeScale, 2.0f);
    int frames = 0;
    while (*prepared == 0 && frames < 300) {
        Frames(1);
        ++frames;
    }
    EXPECT_NEAR(frames, 60, 2) << "a 2 s walk at twice the speed";
}
