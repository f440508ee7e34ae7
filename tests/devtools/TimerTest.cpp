/*
 * Checks the timer's text in two ways: the formatting of milliseconds on its own, then a live
 * timer that writes to the text on its object as frames pass and stops when told.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "devtools/Timer.h"
#include "engine/ui/Text.h"

using Velmora::Tsubaro::Timer;

// Seconds are cut, not rounded: 59990 ms is 59.99 s and shows 0:59. Minutes do not roll over into
// hours, so 3600000 ms shows 60:00.
TEST(TimerFormat, MinutesAndSecondsTruncated) {
    struct Case {
        float ms;
        const char* shown;
    } cases[] = {
        {0, "0:00"},      {999, "0:00"},    {59990, "0:59"},    {60000, "1:00"},
        {125400, "2:05"}, {599999, "9:59"}, {3600000, "60:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(Timer::Format(c.ms), c.shown) << c.ms;
}

class TimerTest : public TestWorld {};

TEST_F(TimerTest, CountsFrameTimeUntilStopped) {
    engine::Text* text = nullptr;
    Timer* timer = nullptr;
    {
        engine::Engine::BuildScope build(*eng);
        engine::GameObject* o = Make("Timer");
        text = o->AddComponent<engine::Text>();
        timer = o->AddComponent<Timer>();
    }
    // 125.4 s in frames of 0.1 s.
    eng->StepFrames(1254, 0.1f);
    // The tolerance allows for rounding over 1254 additions of a 0.1 s frame; a few milliseconds
    // off 125.4 s still shows 2:05.
    EXPECT_NEAR(timer->m_currentTime, 125400, 5);
    EXPECT_EQ(text->text(), "2:05");
    timer->SetCountInactive();
    // Ten more seconds would show 2:15 if it were still counting.
    eng->StepFrames(100, 0.1f);
    EXPECT_EQ(text->text(), "2:05");
}
