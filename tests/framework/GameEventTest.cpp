/*
 * Pins down the order and the re-entrancy rules of game events and of the callback lists behind
 * their responses. A listener registers with its event when it is enabled and leaves when it is
 * disabled; Raise walks the listeners from last to first and each one invokes its own responses.
 * The tests write an id into `calls` for every response, so the expected vectors spell out who was
 * called and when.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "framework/events/GameEvent.h"
#include "framework/events/GameEventListener.h"

using namespace engine;
using Velmora_Utils::GameEvent::GameEvent;
using Velmora_Utils::GameEvent::GameEventListener;

class GameEvents : public TestWorld {
protected:
    ~GameEvents() override { eng.reset(); }  // listeners unregister from ev as they go
    GameEvent ev;
    std::vector<std::string> calls;
    GameEventListener* Listen(const std::string& id, std::function<void()> extra = nullptr) {
        auto* o = Make(id);
        // Holds back the listener's start until Event and Response are set; it registers as the
        // scope closes, on return.
        Engine::BuildScope b(*eng);
        auto* l = o->AddComponent<GameEventListener>();
        l->Event = &ev;
        l->Response.Add([this, id, extra] {
            calls.push_back(id);
            if (extra) extra();
        });
        return l;
    }
};

TEST_F(GameEvents, RaiseCallsLastRegisteredFirstAndButtonRaiseIsTheSame) {
    Listen("A");
    Listen("B");
    Listen("C");
    ev.Raise();
    ev.ButtonRaise();
    EXPECT_EQ(calls, (std::vector<std::string>{"C", "B", "A", "C", "B", "A"}));
}

TEST_F(GameEvents, RegisterIsIdempotentAndUnknownUnregisterIsHarmless) {
    auto* a = Listen("A");
    ev.RegisterListener(a);
    EXPECT_EQ(ev.eventListeners.size(), 1u);
    // Never registered with any event, so removing it must leave the list as it was.
    GameEventListener stray;
    ev.UnregisterListener(&stray);
    EXPECT_EQ(ev.eventListeners.size(), 1u);
}

TEST_F(GameEvents, ResponseThatDisablesItsOwnListenerSkipsNoOne) {
    Listen("A");
    Listen("B");
    GameEventListener* c = nullptr;
    // `c` is captured by reference because the listener exists only after Listen returns. It is
    // set by the time Raise runs the lambda.
    c = Listen("C", [&] { c->gameObject().SetActive(false); });
    Listen("D");
    ev.Raise();
    // C leaves the list in the middle of the walk. Going from the end, only entries already called
    // move up, so B and A still get their turn.
    EXPECT_EQ(calls, (std::vector<std::string>{"D", "C", "B", "A"}));
    calls.clear();
    ev.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"D", "B", "A"}));
}

TEST_F(GameEvents, ListenerAddedDuringRaiseWaitsForTheNextOne) {
    Listen("A", [&] {
        // True only in the first raise, when "A" is the sole entry. By the second, `calls` already
        // holds more, so no further listener is added.
        if (calls.size() == 1) Listen("late");
    });
    ev.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"A"}));
    ev.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "late", "A"}));
}

TEST_F(GameEvents, ReenabledListenerMovesToTheEndAndIsCalledFirst) {
    auto* a = Listen("A");
    Listen("B");
    a->SetEnabled(false);
    ev.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"B"}));
    a->SetEnabled(true);
    calls.clear();
    ev.Raise();
    // Enabling again appends A behind B, and the walk starts at the end.
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "B"}));
}

TEST_F(GameEvents, DestroyedTargetIsNeverCalled) {
    struct Target : Component {
        int hits = 0;
        void Hit() { ++hits; }
    };
    auto* t = Make("t")->AddComponent<Target>();
    auto* l = Make("l")->AddComponent<GameEventListener>();
    l->Event = &ev;
    l->Response.Add(t, &Target::Hit);
    // Event was assigned after the listener had come up, so it is switched off and on to make it
    // register.
    l->SetEnabled(false);
    l->SetEnabled(true);
    ev.Raise();
    EXPECT_EQ(t->hits, 1);
    Destroy(&t->gameObject());
    Frames(1);
    ev.Raise();  // would touch freed memory if the entry were not checked
    // The listener itself is still registered; only its entry for the destroyed target is passed
    // over.
    EXPECT_EQ(ev.eventListeners.size(), 1u);
}

TEST(ResponseLists, ChangesDuringAnInvokeWaitForItsEnd) {
    // Added during the walk: not called by it. Cleared during the walk: the walk finishes,
    // then the list is empty (an entry added after the clear survives it).
    engine::Callbacks list;
    std::vector<std::string> calls;
    list.Add([&] {
        calls.push_back("a");
        // Every invoke adds another of these, but the second one calls only the entry left by the
        // first.
        list.Add([&] { calls.push_back("added"); });
    });
    list.Add([&] { calls.push_back("b"); });
    list.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    calls.clear();
    list.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "added"}));

    engine::Callbacks clearing;
    calls.clear();
    clearing.Add([&] {
        calls.push_back("x");
        // "y" is still called, as the walk under way keeps its entries, and both "x" and "y" are
        // gone afterwards.
        clearing.Clear();
        clearing.Add([&] { calls.push_back("kept"); });
    });
    clearing.Add([&] { calls.push_back("y"); });
    clearing.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"x", "y"}));
    calls.clear();
    clearing.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"kept"}));
}
