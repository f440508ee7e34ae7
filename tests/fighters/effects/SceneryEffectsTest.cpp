/*
 * Checks a blinking vignette, a television screen that turns red for a while and a mover that
 * repeats one pass, each against the game speed in TimeController::m_timeScale. That static is the
 * shared input, and it has to be set before the call that starts or resumes an effect, because the
 * tests expect the speed of that moment. The vignette is sampled after each frame into a list of
 * values and colours, from which the tests work out when it switched. At 60 frames per second a
 * count of steps gives the elapsed time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestWorld.h"
#include "duel/TimeController.h"
#include "engine/tween/Ease.h"
#include "engine/ui/Image.h"
#include "fighters/effects/LoopMovementBehaviour.h"
#include "fighters/effects/RedVignetteBehaviour.h"
#include "fighters/effects/TVScreenBehaviour.h"

using namespace engine;
using namespace Velmora::Tsubaro;

namespace {

// Differs from both blink colours in every channel, so a restored original cannot be taken for a
// blink.
const Color kOriginal{0.2f, 0.2f, 0.2f, 0.8f};
const Color kBlink1{1, 0, 0, 1};
const Color kBlink2{0, 0, 1, 1};

struct SceneryEffects : TestWorld {
    ~SceneryEffects() override { eng.reset(); }

    RedVignetteBehaviour* MakeVignette(float baseDuration, int blinks, bool mustBlink = true) {
        auto* o = Make("RedVignette");
        o->AddComponent<Image>()->color = kOriginal;
        auto* v = o->AddComponent<RedVignetteBehaviour>();
        v->m_baseDuration = baseDuration;
        v->m_blinksPerSecond = blinks;
        v->m_mustBlink = mustBlink;
        v->m_blinkColor1 = kBlink1;
        v->m_blinkColor2 = kBlink2;
        // Runs after the fields are set, so that the vignette has started up with them before a
        // test calls Animate.
        Frames(1);
        return v;
    }
    // Steps until the condition holds, at most two seconds.
    template <class F>
    bool FramesUntil(F done) {
        // The condition is tested before each frame, so one that already holds costs no time. The
        // last test after the loop also counts a success on the final frame.
        for (int f = 0; f < 120 && !done(); ++f) Frames(1);
        return done();
    }
    Image& ImageOf(Component* c) { return *c->gameObject().GetComponent<Image>(); }

    // One step of a running vignette, as seen between frames.
    struct Step {
        float value;
        Color color;
    };
    std::vector<Step> RunToEnd(RedVignetteBehaviour* v) {
        std::vector<Step> steps;
        // The cap of 600 steps, 10 s, keeps a vignette that never ends from hanging the run. The
        // final entry is taken after the frame that completes it.
        while (v->isAnimating() && steps.size() < 600) {
            Frames(1);
            steps.push_back({v->currentTime(), ImageOf(v).color});
        }
        return steps;
    }
};

}  // namespace

TEST_F(SceneryEffects, RedVignetteSwitchesAtEachBlinkOfTheScaledDuration) {
    auto* v = MakeVignette(1, 4);
    // The base duration is divided by the speed: 1 / 2 = 0.5 s. Four blinks then lie 0.5 / 4 =
    // 0.125 apart.
    TimeController::m_timeScale = 2;  // D = 0.5 s
    v->Animate();
    EXPECT_TRUE(log.Contains("Vignette: RedVignette", LogLevel::Log));
    EXPECT_TRUE(ImageOf(v).enabled());
    std::vector<Step> steps = RunToEnd(v);
    // The frames where the colour changed, and the value it changed at.
    std::vector<float> switchedAt;
    std::vector<Color> shown;
    // Animate leaves the image's colour alone, so the first change is measured against the
    // original.
    Color previous = kOriginal;
    float previousValue = 0;
    // The last step hands the colour back to the completion; every switch comes before it.
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
        const Step& s = steps[i];
        if (!(s.color == previous)) {
            switchedAt.push_back(s.value);
            shown.push_back(s.color);
            // The switch has just been pushed, so the first one is held against 0.125 and the
            // second against 0.25. The value must have crossed the mark within this very step.
            const float threshold = 0.125f * static_cast<float>(switchedAt.size());
            EXPECT_GE(s.value, threshold);
            EXPECT_LT(previousValue, threshold);
        }
        previous = s.color;
        previousValue = s.value;
    }
    ASSERT_EQ(switchedAt.size(), 3u);  // the fourth falls on the last step, under the completion
    EXPECT_EQ(shown, (std::vector<Color>{kBlink2, kBlink1, kBlink2}));
    EXPECT_EQ(steps.back().value, 0.5f);
    // The count starts at 1, and the four switches, with the one hidden under the completion,
    // bring it to 5.
    EXPECT_EQ(v->blinkCount(), 5);
    // 30 frames are expected, give or take one and a half.
    EXPECT_NEAR(static_cast<float>(steps.size()) / 60, 0.5f, 1.5f / 60);
    EXPECT_EQ(ImageOf(v).color, kOriginal);
    EXPECT_FALSE(ImageOf(v).enabled());
}

TEST_F(SceneryEffects, RedVignetteSwitchesAtMostOncePerStep) {
    // The marks are 0.5 / 64, about 0.008, apart, while the run has only some 30 frames. Many
    // steps therefore cross several marks, and still the count may rise by one at most. All 64
    // switches would give a count of 65.
    auto* v = MakeVignette(1, 64);
    TimeController::m_timeScale = 2;
    v->Animate();
    int previousCount = v->blinkCount();
    int steps = 0;
    while (v->isAnimating() && steps < 600) {
        Frames(1);
        ++steps;
        EXPECT_LE(v->blinkCount() - previousCount, 1);
        previousCount = v->blinkCount();
    }
    // The eased value outruns the 64 thresholds early on, so fewer switches than blinks happen.
    EXPECT_LT(v->blinkCount(), 65);
    EXPECT_GT(v->blinkCount(), 1);
}

TEST_F(SceneryEffects, RedVignetteWithoutBlinkKeepsItsColourThenTurnsOff) {
    auto* v = MakeVignette(1, 4, false);
    TimeController::m_timeScale = 2;
    v->Animate();
    std::vector<Step> steps = RunToEnd(v);
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) EXPECT_EQ(steps[i].color, kOriginal);
    // The count stays at its starting value, since nothing ever switches.
    EXPECT_EQ(v->blinkCount(), 1);
    EXPECT_NEAR(static_cast<float>(steps.size()) / 60, 0.5f, 1.5f / 60);
    EXPECT_FALSE(ImageOf(v).enabled());
}

TEST_F(SceneryEffects, RedVignetteRestartsWithoutItsCompletion) {
    auto* v = MakeVignette(1, 4);
    TimeController::m_timeScale = 2;
    v->Animate();
    // The first mark is 0.125, but the eased value runs ahead of the clock and gets there sooner.
    ASSERT_TRUE(FramesUntil([&] { return ImageOf(v).color == kBlink2; }));  // about 0.07 s in
    // Taken right before the second Animate, so the length checked below is that of the new run
    // alone.
    const std::int64_t firstStart = eng->frameCount();
    TimeController::m_timeScale = 1;  // the new run lasts 1 s
    v->Animate();
    EXPECT_EQ(v->currentTime(), 0);
    EXPECT_EQ(v->blinkCount(), 1);
    EXPECT_EQ(ImageOf(v).color, kBlink2);  // not restored first
    // The first run would have ended at frame 30. Had its completion survived the restart, the
    // image would be off by now.
    Frames(40);                            // past the end of the first run
    EXPECT_TRUE(ImageOf(v).enabled());
    EXPECT_TRUE(v->isAnimating());
    RunToEnd(v);
    EXPECT_NEAR(static_cast<float>(eng->frameCount() - firstStart) / 60, 1, 1.5f / 60);
    EXPECT_EQ(ImageOf(v).color, kOriginal);
    EXPECT_FALSE(ImageOf(v).enabled());
}

TEST_F(SceneryEffects, RedVignetteFirstBlinkGoesToTheOtherColourWhenAlreadyShowingTheSecond) {
    auto* v = MakeVignette(1, 4);
    // From any other colour the first switch goes to kBlink2. An exact comparison would miss this
    // near match and switch to kBlink2, which would not look like a blink.
    ImageOf(v).color = {0, 0, 1, 1.000001f};  // within the comparison's tolerance of kBlink2
    v->Animate();
    ASSERT_TRUE(FramesUntil([&] { return v->blinkCount() > 1; }));
    EXPECT_EQ(ImageOf(v).color, kBlink1);
}

TEST_F(SceneryEffects, TvScreenStaysRedForTheDurationTimesTheGameSpeed) {
    auto* o = Make("TVScreen");
    auto* image = o->AddComponent<Image>();
    auto* tv = o->AddComponent<TVScreenBehaviour>();
    Frames(1);
    // The duration is multiplied here, where the vignette's is divided. Dividing would give 0.2 s,
    // 12 frames, and the image would be white long before the check at frame 26.
    TimeController::m_timeScale = 1.5f;  // 0.3 s x 1.5 = 0.45 s, 27 frames
    tv->GoToRed();
    EXPECT_EQ(image->color, Color::red());
    Frames(26);
    EXPECT_EQ(image->color, Color::red());
    Frames(2);
    EXPECT_EQ(image->color, Color::white());
}

TEST_F(SceneryEffects, LoopingMoverResumesMidPassAtTheNewGameSpeed) {
    struct Case {
        const char* name;
        bool affected;
        float timeScale;
        float xAfterQuarterSecond;  // from x 2.5 of a 0..10 pass over 2 s
    };
    // The pass covers 10 units in 2 s, so a quarter second adds 1.25 at speed 1, 2.5 at speed 2
    // and 0.625 at speed 0.5, on top of the 2.5 already covered.
    const Case cases[] = {
        {"follows a faster game", true, 2, 5},
        {"follows a slower game", true, 0.5f, 3.125f},
        {"not affected", false, 2, 3.75f},
    };
    for (const Case& c : cases) {
        TimeController::m_timeScale = 1;
        auto* o = Make(c.name);
        auto* mover = o->AddComponent<LoopMovementBehaviour>();
        // The 7s on y and z are bait: only x may follow the target, as the check on y shows.
        mover->m_targetPosition = {10, 7, 7};
        mover->m_ease = Ease::Linear;
        mover->m_affectedByTimeScale = c.affected;
        Frames(30);  // a quarter of the pass, at speed 1
        EXPECT_NEAR(o->transform().position().x, 2.5f, 1e-3) << c.name;
        mover->OnPrepareForQTE();
        Frames(30);
        EXPECT_NEAR(o->transform().position().x, 2.5f, 1e-3) << c.name;
        // Changed while the mover is paused; OnContinue has to pick up the new speed without
        // losing the place in the pass.
        TimeController::m_timeScale = c.timeScale;
        mover->OnContinue();
        Frames(15);
        EXPECT_NEAR(o->transform().position().x, c.xAfterQuarterSecond, 1e-3) << c.name;
        EXPECT_FLOAT_EQ(mover->moveTween().speed(), c.affected ? c.timeScale : 1) << c.name;
        EXPECT_EQ(o->transform().position().y, 0) << c.name;
        Destroy(o);
        Frames(1);
    }
}

TEST_F(SceneryEffects, LoopingMoverJumpsBackAfterEachPass) {
    auto* o = Make("Clouds");
    o->transform().SetLocalPosition({-4, 1, 0});
    auto* mover = o->AddComponent<LoopMovementBehaviour>();
    mover->m_targetPosition = {4, 0, 0};
    mover->m_ease = Ease::Linear;
    Frames(150);  // 2.5 s: one whole pass and a quarter of the next
    // The pass runs 8 units in 2 s. Half a second into the second one the mover is at -4 + 2 = -2,
    // and the tolerance allows for about two frames of drift at the jump back.
    EXPECT_NEAR(o->transform().position().x, -2, 0.15f);
    mover->Pause();
    const float x = o->transform().position().x;
    Frames(10);
    EXPECT_EQ(o->transform().position().x, x);
}
