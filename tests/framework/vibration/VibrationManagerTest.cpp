/*
 * Checks vibration patterns from the request to the device by running a manager in a test world
 * and reading what a recording device was told. A test fills the fixture's patterns, builds a
 * manager that points at them, plays an id and steps frames; the recorded calls then give the
 * kind, length and frame of each command. A vibrating row sends its full length again on every
 * frame it lasts, and a run ends with one cancel. The switch is kept in the settings under "Vibe",
 * so a test that starts with it off stores 0 before building.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "engine/device/Haptics.h"
#include "engine/storage/Settings.h"
#include "framework/vibration/Vibration.h"
#include "framework/vibration/VibrationManager.h"
#include "framework/vibration/VibrationsContainer.h"

using engine::LogLevel;
using engine::RecordingHaptics;
using Velmora_Utils::VibrationModule::VibrationClip;
using Velmora_Utils::VibrationModule::VibrationManager;
using Velmora_Utils::VibrationModule::VibrationPlayable;
using Velmora_Utils::VibrationModule::VibrationsContainer;
using Velmora_Utils::VibrationModule::Vibrator;

namespace {

VibrationClip On(float d) {
    return {d, true};
}
VibrationClip Off(float d) {
    return {d, false};
}

// Frames of 1/64 s, so that row lengths add up exactly in single precision.
class VibrationTest : public TestWorld {
protected:
    static constexpr float Dt = 1.0f / 64;
    // The scope stays open until the return, so the container is set before building ends. The
    // manager holds a pointer to the fixture's patterns, so rows replaced later are what the next
    // play uses.
    VibrationManager* Build(const std::string& name = "VibrationManager") {
        engine::Engine::BuildScope build(*eng);
        auto* m = Make(name)->AddComponent<VibrationManager>();
        m->m_vibrationsContainer = &patterns;
        return m;
    }
    RecordingHaptics& haptics() { return *eng->GetService<engine::Haptics>().recording(); }
    void Step(int frames) { eng->StepFrames(frames, Dt); }
    std::vector<RecordingHaptics::Call> Commands() const {
        return const_cast<VibrationTest*>(this)->haptics().calls();
    }
    VibrationsContainer patterns;
};

}  // namespace

TEST_F(VibrationTest, FirstStartStoresTheSwitchOn) {
    VibrationManager* m = Build();
    EXPECT_TRUE(m->m_on);
    EXPECT_EQ(eng->settings().GetInt("Vibe", -1), 1);
    EXPECT_EQ(VibrationManager::Instance, m);
    EXPECT_TRUE(m->gameObject().persistent());
}

// Just 1 counts as on: a stored 3 switches off and is written back as 0.
TEST_F(VibrationTest, StoredSwitchIsApplied) {
    for (auto [stored, on] : {std::pair{1, true}, {0, false}, {3, false}}) {
        // Instance is static and a later manager does not take it over, so it is emptied to let
        // the next one start as the first.
        VibrationManager::Instance = nullptr;
        eng->settings().SetInt("Vibe", stored);
        VibrationManager* m = Build();
        EXPECT_EQ(m->m_on, on) << stored;
        EXPECT_EQ(eng->settings().GetInt("Vibe"), on ? 1 : 0) << stored;
    }
}

// Looking up an unknown id logs a warning, so the empty log shows that the switch is tested before
// the lookup.
TEST_F(VibrationTest, SwitchedOffNothingVibratesAndUnknownIdsAreNotEvenLookedUp) {
    patterns.m_vibrationPlayables = {{"KNOWN", {On(0.1f)}}};
    eng->settings().SetInt("Vibe", 0);
    VibrationManager* m = Build();
    m->PlayVibration("KNOWN");
    m->PlayVibration("UNKNOWN");
    Step(10);
    EXPECT_TRUE(haptics().calls().empty());
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(VibrationTest, AnUnknownIdWarnsAndNothingVibrates) {
    VibrationManager* m = Build();
    m->PlayVibration("NOPE");
    EXPECT_TRUE(log.Contains(
        "No existe el VibrationPlayable NOPE. Se devuelve <color=orange>NULL</color> por defecto",
        LogLevel::Warning));
    EXPECT_TRUE(haptics().calls().empty());
}

// With 64 frames to a second, 0.25 s takes 16 frames and sends 250 ms in each. Milliseconds are
// cut, not rounded: 0.0625 s sends 62, and 0.0009 s sends 0 yet still takes a frame. A pause uses
// up frames without commands, so 0.25 s off and 0.125 s on cancel at frame 16 + 8 = 24. With no
// rows, or a row of zero length, the cancel comes in the frame of the request.
TEST_F(VibrationTest, PatternTiming) {
    struct Case {
        const char* what;
        std::vector<VibrationClip> rows;
        std::vector<std::int64_t> commands;  // milliseconds of each vibrate, in order
        int cancelFrame;                     // frames after the request
    };
    auto times = [](int n, std::int64_t ms) { return std::vector<std::int64_t>(n, ms); };
    auto join = [](std::vector<std::int64_t> a, const std::vector<std::int64_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"no rows", {}, {}, 0},
        {"half a second", {On(0.5f)}, times(32, 500), 32},
        {"a quarter", {On(0.25f)}, times(16, 250), 16},
        {"under a millisecond", {On(0.0009f)}, {0}, 1},
        {"zero length", {On(0)}, {}, 0},
        {"pause first", {Off(0.25f), On(0.125f)}, times(8, 125), 24},
        {"two rows", {On(0.125f), On(0.0625f)}, join(times(8, 125), times(4, 62)), 12},
    };
    VibrationManager* m = Build();
    for (const Case& c : cases) {
        patterns.m_vibrationPlayables = {{"P", c.rows}};
        haptics().Clear();
        const std::int64_t start = eng->frameCount();
        m->PlayVibration("P");
        // 40 frames outlast the longest case, 32, so no run carries on into the next case.
        Step(40);
        std::vector<std::int64_t> ms;
        int cancels = 0;
        std::int64_t cancelFrame = -1;
        for (auto& call : haptics().calls()) {
            if (call.kind == RecordingHaptics::Kind::Vibrate) ms.push_back(call.milliseconds);
            if (call.kind == RecordingHaptics::Kind::Cancel) ++cancels, cancelFrame = call.frame;
        }
        EXPECT_EQ(ms, c.commands) << c.what;
        EXPECT_EQ(cancels, 1) << c.what;
        EXPECT_EQ(cancelFrame - start, c.cancelFrame) << c.what;
    }
}

// The last 300 ms command of the first row goes out just before 0.3 s and lasts to almost 0.6 s,
// well past the pause that ends near 0.4 s. Without the cancel, the last command of the third row
// would run on to about 1 s.
TEST_F(VibrationTest, APauseShorterThanTheRowBeforeIsFeltAsNoGap) {
    patterns.m_vibrationPlayables = {{"P", {On(0.3f), Off(0.1f), On(0.3f)}}};
    VibrationManager* m = Build();
    const double start = eng->time();
    m->PlayVibration("P");
    Step(60);
    for (double t = start; t < start + 0.7; t += 0.01)
        EXPECT_TRUE(haptics().RunningAt(t)) << "gap at " << t - start;
    EXPECT_FALSE(haptics().RunningAt(start + 0.75)) << "the end cuts it off";
}

// 0.03125 s is 2 frames and a vibrating row logs in each of them, while a pause logs once for all
// of its 32 frames.
TEST_F(VibrationTest, RowsAreLogged) {
    patterns.m_vibrationPlayables = {{"P", {On(0.03125f), Off(0.5f)}}};
    VibrationManager* m = Build();
    m->PlayVibration("P");
    Step(40);
    std::vector<std::string> lines;
    for (auto& e : log.entries()) lines.push_back(e.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"0: 0.03125", "0 vibra", "0 vibra", "1: 0.5",
                                               "1 no vibra"}));
}

TEST_F(VibrationTest, RunsGoSideBySideAndSwitchingOffLetsThemFinish) {
    patterns.m_vibrationPlayables = {{"LONG", {On(0.25f)}}, {"SHORT", {On(0.0625f)}}};
    VibrationManager* m = Build();
    m->PlayVibration("LONG");
    m->PlayVibration("SHORT");
    // Switched off with both runs under way. The counts below are still the full 16 and 4, so the
    // switch matters at the request and not during a run.
    m->SetVibeState();
    EXPECT_FALSE(m->m_on);
    Step(20);
    int longs = 0, shorts = 0, cancels = 0;
    for (auto& c : haptics().calls()) {
        longs += c.kind == RecordingHaptics::Kind::Vibrate && c.milliseconds == 250;
        shorts += c.kind == RecordingHaptics::Kind::Vibrate && c.milliseconds == 62;
        cancels += c.kind == RecordingHaptics::Kind::Cancel;
    }
    EXPECT_EQ(longs, 16);
    EXPECT_EQ(shorts, 4);
    EXPECT_EQ(cancels, 2) << "each run cancels at its end";
}

TEST_F(VibrationTest, VibratorForwardsAndASecondManagerLeavesTheFirstInCharge) {
    patterns.m_vibrationPlayables = {{"P", {On(0.0625f)}}};
    VibrationManager* first = Build();
    VibrationManager* second = Build("Another");
    EXPECT_EQ(VibrationManager::Instance, first);
    EXPECT_FALSE(second->gameObject().persistent());
    Make("vibrator")->AddComponent<Vibrator>()->Play("P");
    Step(10);
    // 0.0625 s gives 4 vibrate commands and the cancel; both managers playing would give 10.
    EXPECT_EQ(haptics().calls().size(), 5u);
}

TEST_F(VibrationTest, TheAdapterReachesTheDevice) {
    using Velmora_Utils::VibrationModule::Vibration;
    Vibration::Vibrate(120);
    Vibration::Vibrate();
    Vibration::Cancel();
    const auto& calls = haptics().calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, RecordingHaptics::Kind::Vibrate);
    EXPECT_EQ(calls[0].milliseconds, 120);
    EXPECT_EQ(calls[1].kind, RecordingHaptics::Kind::Default);
    EXPECT_EQ(calls[2].kind, RecordingHaptics::Kind::Cancel);
}

TEST_F(VibrationTest, TheGamePatternsHoldEveryIdTheCodePlays) {
    const VibrationsContainer& game = VibrationsContainer::Game();
    for (const char* id :
         {"NINJA_WINS", "NINJA_WINS_MULTI", "SAMURAI_BLOCKS", "NINJA_FAILS", "UI_SELECT"}) {
        const VibrationPlayable* p = game.GetPlayable(id);
        ASSERT_NE(p, nullptr) << id;
        // A pattern made of pauses alone would pass the length check, so at least one row must
        // vibrate.
        bool vibrates = false;
        for (auto& row : p->m_vibrationRows) {
            EXPECT_GT(row.m_duration, 0) << id;
            vibrates |= row.m_isVibrationClip;
        }
        EXPECT_TRUE(vibrates) << id;
    }
    EXPECT_EQ(&VibrationsContainer::Game(), &game) << "loaded once";
    EXPECT_EQ(game.GetPlayable("GAME_OVER"), nullptr);
}
