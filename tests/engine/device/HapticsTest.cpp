/*
 * Checks the recording vibrator against a timeline, and the desktop one when no controller is
 * there.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "engine/device/Haptics.h"
#include "engine/device/SdlRumbleHaptics.h"

using Haptics = TestWorld;

// A new vibration replaces the running one: the 20 ms started at 0.05 end at 0.07, so 0.08 is
// quiet although the first 100 ms would have lasted to 0.1. The 500 ms from 0.2 are cut off at
// 0.3.
TEST_F(Haptics, TheRecorderReplaysWhatTheVibratorDoes) {
    auto& h = *eng->GetService<engine::Haptics>().recording();
    // t = 0: 100 ms; t = 0.05: replaced by 20 ms; t = 0.2: 500 ms; t = 0.3: cancel.
    h.Vibrate(100);
    eng->StepSeconds(0.05);
    h.Vibrate(20);
    eng->StepSeconds(0.15);
    h.Vibrate(500);
    eng->StepSeconds(0.1);
    h.Cancel();
    const double t0 = 0;
    struct Case {
        double at;
        bool running;
    };
    for (Case c : {Case{0.0, true},
                   {0.06, true},
                   {0.08, false},
                   {0.19, false},
                   {0.25, true},
                   {0.31, false},
                   {0.6, false}})
        EXPECT_EQ(h.RunningAt(t0 + c.at), c.running) << c.at;
    // 0.05 seconds are three frames at 60 per second.
    EXPECT_EQ(h.calls()[1].frame, 3);
}

TEST_F(Haptics, DesktopRumbleWithoutAControllerDoesNothingAndSaysSo) {
    engine::Haptics& haptics = eng->GetService<engine::Haptics>();
    haptics.UseDesktop();
    auto* rumble = dynamic_cast<engine::SdlRumbleHaptics*>(&haptics.backend());
    ASSERT_NE(rumble, nullptr);
    // With a controller present the message would not be logged, so the test cannot judge that
    // machine.
    if (rumble->connected()) GTEST_SKIP() << "a game controller is connected here";
    haptics.Vibrate(200);
    haptics.VibrateDefault();
    haptics.Cancel();
    EXPECT_TRUE(log.Contains("Vibration: no game controller with rumble; vibrations are not felt",
                             engine::LogLevel::Log));
    EXPECT_EQ(haptics.recording(), nullptr);
}
