#include <gtest/gtest.h>

#include <stdexcept>

#include "TestWorld.h"
#include "engine/core/Time.h"
#include "engine/routine/Routine.h"

using namespace engine;

namespace {
struct Host : Component {};
}  // namespace

class Routines : public TestWorld {
protected:
    Host* host = nullptr;
    void SetUp() override { host = Make("host")->AddComponent<Host>(); }
};

TEST_F(Routines, RunsAtOnceUpToItsFirstWaitThenOncePerFrame) {
    std::vector<int> seen;
    auto body = [&]() -> Routine {
        seen.push_back(0);
        for (int i = 1; i <= 3; ++i) {
            co_await NextFrame{};
            seen.push_back(static_cast<int>(Time::frameCount()));
        }
    };
    host->StartRoutine(body());
    EXPECT_EQ(seen, (std::vector<int>{0}));
    Frames(5);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(eng->routines().count(), 0u);
}

TEST_F(Routines, WaitSecondsCountsFrameTimeAndTakesAtLeastOneFrame) {
    struct Case {
        float seconds;
        int frames;  // frames until it resumes at 1/60 s a frame
    };
    for (Case c : {Case{0.0f, 1}, Case{1.0f / 60, 1}, Case{0.5f, 30}, Case{0.51f, 31}}) {
        int resumedAt = -1;
        auto body = [&](float s) -> Routine {
            co_await WaitSeconds{s};
            resumedAt = static_cast<int>(Time::frameCount());
        };
        auto start = eng->frameCount();
        host->StartRoutine(body(c.seconds));
        Frames(40);
        EXPECT_EQ(resumedAt - start, c.frames) << "wait of " << c.seconds;
    }
}

TEST_F(Routines, WaitUntilAndNestedRoutines) {
    bool gate = false;
    std::vector<std::string> trace;
    auto inner = [&]() -> Routine {
        trace.push_back("inner-start");
        co_await NextFrame{};
        trace.push_back("inner-end");
    };
    auto outer = [&]() -> Routine {
        auto cond = [&] { return gate; };
        co_await WaitUntil{cond};
        trace.push_back("gate");
        co_await inner();
        trace.push_back("after-inner");
    };
    host->StartRoutine(outer());
    Frames(3);
    EXPECT_TRUE(trace.empty());
    gate = true;
    Frames(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"gate", "inner-start"}));
    Frames(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"gate", "inner-start", "inner-end", "after-inner"}));
}

TEST_F(Routines, StopRules) {
    // Stopped by handle, by disabling, by deactivating and by destroying the owner; a routine
    // that stops its own owner ends at its next wait and never resumes.
    int ticks = 0;
    auto forever = [&]() -> Routine {
        for (;;) {
            ++ticks;
            co_await NextFrame{};
        }
    };
    auto h = host->StartRoutine(forever());
    Frames(2);
    host->StopRoutine(h);
    int at = ticks;
    Frames(2);
    EXPECT_EQ(ticks, at);

    host->StartRoutine(forever());
    host->SetEnabled(false);
    at = ticks;
    Frames(2);
    EXPECT_EQ(ticks, at);
    host->SetEnabled(true);

    host->StartRoutine(forever());
    host->gameObject().SetActive(false);
    at = ticks;
    Frames(2);
    EXPECT_EQ(ticks, at);
    host->gameObject().SetActive(true);

    int after = 0;
    auto selfStop = [&]() -> Routine {
        co_await NextFrame{};
        host->gameObject().SetActive(false);
        ++after;  // runs on to the next wait
        co_await NextFrame{};
        ++after;
    };
    host->StartRoutine(selfStop());
    Frames(3);
    EXPECT_EQ(after, 1);
    host->gameObject().SetActive(true);

    host->StartRoutine(forever());
    Destroy(&host->gameObject());
    at = ticks;
    Frames(3);
    EXPECT_EQ(ticks, at);
    EXPECT_EQ(eng->routines().count(), 0u);
}

TEST_F(Routines, InactiveOwnerCannotStartOne) {
    host->SetEnabled(false);
    bool ran = false;
    auto body = [&]() -> Routine {
        ran = true;
        co_return;
    };
    EXPECT_FALSE(host->StartRoutine(body()));
    EXPECT_FALSE(ran);
    EXPECT_EQ(log.entries().size(), 1u);
}

// g++ 12 destroys a temporary lambda with non-trivial captures inside a co_await expression
// twice. The named form must keep its captures intact; ASan watches this one.
TEST_F(Routines, NamedLambdaWithOwningCapturesSurvivesTheAwait) {
    auto token = std::make_shared<std::string>("kept");
    std::string seen;
    auto body = [&](std::shared_ptr<std::string> t) -> Routine {
        int polls = 0;
        auto cond = [t, label = std::string("a capture long enough to live on the heap"), &polls] {
            return ++polls > 2 && !label.empty() && *t == "kept";
        };
        co_await WaitUntil{cond};
        seen = *t;
    };
    host->StartRoutine(body(token));
    Frames(5);
    EXPECT_EQ(seen, "kept");
    EXPECT_EQ(token.use_count(), 1);
}

// A failure thrown inside a routine ends the whole routine at that point, also when it is
// thrown by a routine awaited inside another: the outer one never goes on as if the inner one
// had finished.
TEST_F(Routines, AThrowEndsTheWholeRoutineAndIsLogged) {
    std::vector<std::string> trace;
    auto inner = [&]() -> Routine {
        trace.push_back("inner");
        co_await NextFrame{};
        throw std::runtime_error("reply is not a ciphertext");
    };
    auto outer = [&]() -> Routine {
        co_await inner();
        trace.push_back("outer-after-inner");
        co_await NextFrame{};
        trace.push_back("outer-later");
    };
    auto direct = [&]() -> Routine {
        trace.push_back("direct");
        throw std::runtime_error("thrown before any wait");
        co_return;
    };
    RoutineHandle h = host->StartRoutine(outer());
    RoutineHandle d = host->StartRoutine(direct());
    Frames(4);
    EXPECT_EQ(trace, (std::vector<std::string>{"inner", "direct"}));
    EXPECT_FALSE(eng->routines().IsRunning(h));
    EXPECT_FALSE(eng->routines().IsRunning(d));
    EXPECT_EQ(eng->routines().count(), 0u);
    EXPECT_TRUE(
        log.Contains("Routine ended by an exception: reply is not a ciphertext", LogLevel::Error));
    EXPECT_TRUE(
        log.Contains("Routine ended by an exception: thrown before any wait", LogLevel::Error));
    // The owner goes on: a new routine runs as usual.
    int ticks = 0;
    auto later = [&]() -> Routine {
        co_await NextFrame{};
        ++ticks;
    };
    host->StartRoutine(later());
    Frames(2);
    EXPECT_EQ(ticks, 1);
}
