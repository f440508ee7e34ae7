#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "duel/LastTurnEvent.h"

using Velmora::Tsubaro::LastTurnEvent;

namespace {

// A raise reaches the list as it stood when it began, whatever the handlers do to it.
TEST(LastTurnEvent, ARaiseCallsTheListAsItStoodWhateverItsHandlersDo) {
    LastTurnEvent event;
    engine::Component owner;
    std::vector<std::string> heard;
    int second = 0;
    event.Subscribe(&owner, [&] {
        heard.push_back("first");
        event.Unsubscribe(second);    // still called in this raise
        for (int i = 0; i < 20; ++i)  // grows the list under the raise; none called by it
            event.Subscribe(&owner, [&] { heard.push_back("late"); });
    });
    second = event.Subscribe(&owner, [&] { heard.push_back("second"); });
    event.Invoke();
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(event.count(), 21u);

    heard.clear();
    event.Clear();
    event.Subscribe(&owner, [&] { heard.push_back("again"); });
    event.Invoke();
    event.Invoke();
    EXPECT_EQ(heard, (std::vector<std::string>{"again", "again"}));
}

TEST(LastTurnEvent, ARaiseInsideARaiseAndAGoneOwner) {
    LastTurnEvent event;
    engine::Component owner;
    auto gone = std::make_unique<engine::Component>();
    int depth = 0, outer = 0, inner = 0, dead = 0;
    event.Subscribe(&owner, [&] {
        if (depth++ == 0) {
            ++outer;
            event.Invoke();  // its own walk; the outer one goes on after it
        } else {
            ++inner;
        }
    });
    event.Subscribe(gone.get(), [&] { ++dead; });
    gone.reset();
    event.Invoke();
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(dead, 0) << "a handler whose component is gone is skipped";
}

}  // namespace
