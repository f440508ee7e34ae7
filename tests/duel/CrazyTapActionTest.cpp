/*
 * Drives a crazy tap action through dealt turns and checks that one shared number, the static
 * m_state, decides both the result and the look of the turn. Taps push it from 0.4 up towards 1
 * and success, strikes pull it down towards 0 and failure, and the shuriken, bar and graphic
 * follow it. The fixture marks the turn as a last turn before the controller deals, since that is
 * what selects the crazy tap. Some tests then tap with the finger, others write m_state directly
 * and look at the next frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DuelFixture.h"
#include "duel/CrazyTapAction.h"
#include "duel/TimeController.h"
#include "engine/audio/AudioEventEmitter.h"
#include "engine/ui/Text.h"
#include "framework/audio/AudioManagerBuilder.h"
#include "framework/audio/EventPaths.h"

using namespace Velmora::Tsubaro;
using engine::GameObject;
using engine::Vec3;

namespace {

class CrazyTap : public DuelFixture {
protected:
    void SetUp() override {
        // This must be set before OnPrepareForQTE below, otherwise the controller would deal the
        // ordinary "Tap" object instead.
        TimeController::m_isLastTurn = true;
        {
            engine::Engine::BuildScope scope(*eng);
            auto part = [&](const char* name, Vec3 at) {
                GameObject* o = Make(name);
                o->transform().SetLocalPosition(at);
                return o;
            };
            // The action time is only 0.1 s, so a timeout would show up at once in
            // ItNeverTimesOut.
            crazy = MakeAction<CrazyTapAction>("CrazyTap", 0.1f);
            crazy->gameObject().AddComponent<engine::BoxCollider2D>()->size = {3, 3};
            // The graphic rests away from the origin, so its trembling can be checked around its
            // own place and not around zero.
            crazy->m_sprite = part("Graphic", {0.5f, 3, 0});
            crazy->m_indicator = part("Shuriken", {0, 4, 0});
            crazy->m_limitMin = part("Min", {-2, 4, 0});
            crazy->m_limitMax = part("Max", {2, 4, 0});
            crazy->m_ninjaProgressBar = part("Bar", {0, 4.5f, 0});
            crazy->m_ninjaProgressBar->transform().SetLocalScale({1, 0.3f, 1});
            crazy->m_ninjaHead = part("NinjaHead", {-1, -3, 0});
            crazy->m_samuraiHead = part("SamuraiHead", {1, -3, 0});
            crazy->m_tapsCountText = Make("Taps")->AddComponent<engine::Text>();
            crazy->m_ostEvent = Velmora_Utils::AudioManagement::EventPaths::Soundtrack;
        }
        inputs = MakeInputs({Make("Tap"), &crazy->gameObject()});
        // The controller's Start turns input off, so it has to run before the dealing turns input
        // on.
        Frames(1);
        inputs->OnPrepareForQTE();
        Frames(1);
    }
    // PressAt and Lift run a frame each, so one tap takes five frames. The two after the lift let
    // the finger point leave before the next press.
    void Tap() {
        PressAt({0, 0});
        Frames(1);
        Lift();
        Frames(2);
    }
    float indicatorX() const { return crazy->m_indicator->transform().position().x; }
    float spin() const { return crazy->m_indicator->transform().localEulerAngles().z; }

    CrazyTapAction* crazy = nullptr;
    InputsController* inputs = nullptr;
};

}  // namespace

TEST_F(CrazyTap, TwelveTapsFromTheStartWin) {
    ASSERT_TRUE(crazy->gameObject().activeSelf());
    ASSERT_EQ(CrazyTapAction::m_state, 0.4f);
    // Twelve taps cover the 0.6 between 0.4 and 1, at least 0.05 a tap on average, while eleven
    // must still fall short.
    for (int i = 1; i <= 11; ++i) Tap();
    EXPECT_LT(CrazyTapAction::m_state, 1.0f);
    EXPECT_EQ(crazy->tapsCount(), 11);
    EXPECT_EQ(crazy->m_tapsCountText->text(), "11");
    EXPECT_EQ(Raised("success"), 0);
    Tap();
    EXPECT_EQ(Raised("success"), 1);
    EXPECT_EQ(CrazyTapAction::m_state, 0.4f) << "the success resets the bar";
    EXPECT_FALSE(crazy->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(indicatorX(), -2 + 4 * 0.4f);
}

TEST_F(CrazyTap, EachCrazyTapTurnCountsItsTapsFromZero) {
    for (int i = 0; i < 3; ++i) Tap();
    ASSERT_EQ(crazy->m_tapsCountText->text(), "3");
    crazy->gameObject().SetActive(false);
    Frames(1);
    inputs->OnPrepareForQTE();  // the next last turn deals it again
    Frames(1);
    ASSERT_TRUE(crazy->gameObject().activeSelf());
    Tap();
    EXPECT_EQ(crazy->tapsCount(), 1);
    EXPECT_EQ(crazy->m_tapsCountText->text(), "1");
}

TEST_F(CrazyTap, FourStrikesLeaveAHairAboveZeroAndTheFifthLoses) {
    // Four strikes together take off the starting 0.4, but float rounding leaves a tiny positive
    // rest, so the turn is not yet lost. The fifth would go below zero, and the state must then
    // read exactly 0.
    for (int i = 0; i < 4; ++i) crazy->SetCrazyTapHit();
    EXPECT_GT(CrazyTapAction::m_state, 0.0f);
    EXPECT_LT(CrazyTapAction::m_state, 1e-7f);
    Frames(1);
    EXPECT_EQ(Raised("fail"), 0);
    crazy->SetCrazyTapHit();
    Frames(1);
    EXPECT_EQ(Raised("fail"), 1);
    EXPECT_EQ(CrazyTapAction::m_state, 0.0f);
    EXPECT_TRUE(crazy->gameObject().activeSelf()) << "it trembles on until its failure shake";
    // A tap after the loss must neither win the turn nor raise a second failure.
    Tap();
    Frames(1);
    EXPECT_EQ(Raised("fail"), 1);
    EXPECT_EQ(Raised("success"), 0);
}

TEST_F(CrazyTap, AStrikeOffALastTurnChangesNothing) {
    TimeController::m_isLastTurn = false;
    crazy->SetCrazyTapHit();
    EXPECT_EQ(CrazyTapAction::m_state, 0.4f);
}

TEST_F(CrazyTap, TheShurikenSlidesAndSpinsWithTheState) {
    struct Case {
        float state, x, degreesPerSecond, width;
    };
    // With limits at -2 and 2, x is -2 + 4 * state, so 0.75 gives 1. The spin is (0.5 - state) *
    // 2880 degrees a second, so 0.75 gives -720, and the width is 247.997 * state. State 0 comes
    // last because its failure stays counted for the cases after it.
    for (Case c :
         {Case{0.5f, 0, 0, 123.9985f}, Case{0.75f, 1, -720, 185.99775f}, Case{0, -2, 1440, 0}}) {
        CrazyTapAction::m_state = c.state;
        Frames(1);
        EXPECT_EQ(Raised("fail"), c.state == 0 ? 1 : 0) << "a bar at 0 has lost the turn";
        EXPECT_NEAR(indicatorX(), c.x, 1e-5) << c.state;
        EXPECT_EQ(crazy->m_indicator->transform().position().y, 4);
        EXPECT_NEAR(crazy->m_ninjaProgressBar->transform().localScale().x, c.width, 1e-3);
        EXPECT_EQ(crazy->m_ninjaProgressBar->transform().localScale().y, 0.3f);
        const float before = spin();
        Frames(30);
        // Thirty frames are half a second, so state 0 turns by 720 degrees. The difference only
        // works on an angle that is not wrapped at 360.
        EXPECT_NEAR(spin() - before, c.degreesPerSecond * 0.5f, 1e-2) << c.state;
    }
}

TEST_F(CrazyTap, TheGraphicGrowsAndTremblesWithTheState) {
    CrazyTapAction::m_state = 0.9f;
    float reach = 0;
    // One frame may tremble only a little, so the largest offset over 120 frames is compared with
    // the limit of 0.3.
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        EXPECT_EQ(crazy->m_sprite->transform().localScale(), Vec3::one());
        Vec3 p = crazy->m_sprite->transform().localPosition();
        reach = std::max({reach, std::abs(p.x - 0.5f), std::abs(p.y - 3)});
    }
    EXPECT_LE(reach, 0.3f + 1e-6f);
    EXPECT_GT(reach, 0.25f);
    CrazyTapAction::m_state = 0.4f;
    Frames(1);
    EXPECT_FLOAT_EQ(crazy->m_sprite->transform().localScale().x, 0.6f);
}

TEST_F(CrazyTap, ItNeverTimesOut) {
    eng->StepSeconds(20);
    EXPECT_EQ(Raised("fail"), 0);
    EXPECT_TRUE(crazy->gameObject().activeSelf());
}

TEST_F(CrazyTap, HidingStopsTheHeadShakesAndEndsTheBonusSection) {
    Velmora_Utils::AudioManagement::BuildGameAudioManager(*eng);
    // A fresh crazy tap that finds the soundtrack at its start.
    crazy->gameObject().SetActive(false);
    // The second SetUp builds and deals a new crazy tap now that the audio manager exists. The old
    // one is hidden first, so that the taps below reach only the new one.
    SetUp();
    eng->StepSeconds(0.5);
    EXPECT_NE(crazy->m_ninjaHead->transform().localPosition(), (Vec3{-1, -3, 0}));
    for (int i = 0; i < 12; ++i) Tap();
    ASSERT_EQ(Raised("success"), 1);
    EXPECT_EQ(crazy->m_ninjaHead->transform().localPosition(), (Vec3{-1, -3, 0}));
    EXPECT_EQ(crazy->m_samuraiHead->transform().localPosition(), (Vec3{1, -3, 0}));
    auto* ost = Velmora_Utils::AudioManagement::AudioManager::Instance->GetEvent(
        Velmora_Utils::AudioManagement::EventPaths::Soundtrack);
    auto param = [&](const char* name) {
        for (auto& p : ost->m_params)
            if (p.name == name) return p.value;
        // A parameter that was not set gives -1, which keeps it apart from a real 0.
        return -1.0f;
    };
    EXPECT_EQ(param("bonus tap"), 0);
    EXPECT_EQ(param("bonus end"), 1);
}
