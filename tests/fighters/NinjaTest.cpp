/*
 * Checks the ninja's attacks, blows, flurry, hurt blink, endurance and death, together with the
 * effects around them. The fixture builds the ninja with short clips whose events call its
 * methods, so a test can either set a state and let the clip drive the blow, or call a method
 * directly. Results are read from the animator, the renderer, the journal of raised events and the
 * recorded sounds and vibrations. Turn flag, time scale and flurry level are static values that a
 * test sets before it starts an effect. Expected moments are counted in frames of a sixtieth of a
 * second.
 */
#include <gtest/gtest.h>

#include "FighterWorld.h"
#include "duel/CrazyTapAction.h"
#include "duel/TimeController.h"
#include "engine/render/SpriteMask.h"
#include "engine/ui/Image.h"
#include "fighters/HeartbeatMask.h"
#include "fighters/Ninja.h"
#include "fighters/NinjaHit.h"
#include "fighters/UIFlash.h"
#include "fighters/effects/TVScreenBehaviour.h"

using namespace fightertest;
using Velmora::Tsubaro::CrazyTapAction;
using Velmora::Tsubaro::HeartbeatMask;
using Velmora::Tsubaro::Ninja;
using Velmora::Tsubaro::NinjaHit;
using Velmora::Tsubaro::NinjaState;
using Velmora::Tsubaro::TimeController;

namespace {

// The ninja and its animator handle states as plain integers, so the enum is converted wherever a
// test compares or sets one.
int V(NinjaState s) {
    return static_cast<int>(s);
}

// Attacks land at 0.1 s and hand over at their end (0.3 s); the flurry punches at 0.1 s of
// each 0.2 s loop.
std::shared_ptr<engine::AnimatorController> NinjaController() {
    auto c = std::make_shared<engine::AnimatorController>();
    // The number after each clip is the value of the animator's State integer that selects it; 4
    // to 8 are the five attacks a won turn picks from.
    c->AddState("Stopped", Clip("stand", "ninja_stand", 1, true), 0);
    c->AddState("Caminar", Clip("walk", "ninja_walk", 0.5f, true, {{0.25f, "Step"}}), 1);
    c->AddState("Damage", Clip("damage", "ninja_damage", 0.4f, false), 2);
    c->AddState("Muerte", Clip("death", "ninja_death", 1, false, {{0.5f, "FadeOut"}}), 3);
    // The five attacks differ only in number and sprite, so a test may use any of them and count
    // on the same timing.
    for (int v = 4; v <= 8; ++v)
        c->AddState("Attack" + std::to_string(v),
                    Clip("attack", "ninja_attack_" + std::to_string(v), 0.3f, false,
                         {{0.1f, "SetHit"}, {0.3f, "SetContinue"}}),
                    v);
    c->AddState("Multifist",
                Clip("multifist", "ninja_multi", 0.2f, true, {{0.1f, "SetCrazyTapHit"}}), 9);
    return c;
}

// The flash grows from nothing over 0.1 s and switches itself off at 0.2 s.
std::shared_ptr<engine::AnimatorController> FlashController() {
    auto clip = std::make_shared<engine::AnimationClip>();
    clip->name = "flash";
    clip->length = 0.2f;
    // The first key is zero scale, so a flash that starts over can be told from one that carries
    // on by its size alone.
    clip->AddScale(0, {0, 0, 0}).AddScale(0.1f, {1, 1, 1}).AddEvent(0.2f, "DeactiveAfterTime");
    auto c = std::make_shared<engine::AnimatorController>();
    c->AddState("NinjaVisualHit", clip);
    return c;
}

class NinjaTest : public FighterWorld {
protected:
    ~NinjaTest() override { eng.reset(); }  // the engine goes before the events it points at
    NinjaTest() {
        Listen(hit, "hit");
        Listen(forceEndure, "forceEndure");
        Listen(onContinue, "continue");
        Listen(gameOver, "gameOver");
    }

    // Kept apart from the constructor so that a test can choose the number of flashes. It is meant
    // to run once per test; tests that loop over cases guard it with a check on n.
    Ninja* Start(int flashes = 6) {
        {
            engine::Engine::BuildScope build(*eng);
            engine::GameObject* go = Make("Ninja");
            go->transform().SetLocalPosition({-2, 1, 0});
            renderer = go->AddComponent<engine::SpriteRenderer>();
            auto* a = go->AddComponent<engine::Animator>();
            a->SetController(NinjaController());
            n = go->AddComponent<Ninja>();
            n->m_onNinjaHit = &hit;
            n->m_onSamuraiForceEndure = &forceEndure;
            n->m_onContinue = &onContinue;
            n->m_onGameOver = &gameOver;
            n->m_ninjaWonTurn = &wonTurn;
            n->m_ninjaCurrentAttack = &attack;
            n->m_gameOverShadows = Make("shadows");
            // Off from the start, so the death test can see it switched on.
            n->m_gameOverShadows->SetActive(false);
            for (auto& c : Paths::NinjaClips)
                n->m_clipsContainer.m_clips.push_back({c.name, c.path});
            // The clips name their events only by string; these bindings turn them into calls on
            // the ninja. Without SetHit, for example, an attack would play but never land.
            a->BindEvent("SetHit", n, &Ninja::SetHit);
            a->BindEvent("SetContinue", n, &Ninja::SetContinue);
            a->BindEvent("SetCrazyTapHit", n, &Ninja::SetCrazyTapHit);
            a->BindEvent("FadeOut", n, &Ninja::FadeOut);
            // The place in the list ties a flash to its attack: Fist2 uses index 1, PatadaBaja 3
            // and the flurry 5. Fewer flashes leave the later attacks without one.
            for (int i = 0; i < flashes; ++i) {
                engine::GameObject* f = Make("flash" + std::to_string(i), go);
                f->SetActive(false);
                auto* fa = f->AddComponent<engine::Animator>();
                fa->SetController(FlashController());
                auto* h = f->AddComponent<NinjaHit>();
                fa->BindEvent("DeactiveAfterTime", h, &NinjaHit::DeactiveAfterTime);
                n->m_visualHits.push_back(h);
            }
        }
        Frames(1);
        return n;
    }
    // An attack of that state, as the won turn would pick it.
    void Attack(int state) {
        // A won turn leaves the attack in two places, the animator's state and the shared
        // variable, so both are set here.
        n->SetState(state);
        attack.value = state;
    }
    // Reads what the animator was told, not m_currentState, which one test writes on its own.
    int State() const { return n->animator()->GetInteger("State"); }

    GameEvent hit, forceEndure, onContinue, gameOver;
    Velmora_Utils::Variables::BoolVariable wonTurn;
    Velmora_Utils::Variables::IntVariable attack;
    Ninja* n = nullptr;
    engine::SpriteRenderer* renderer = nullptr;
};

}  // namespace

TEST_F(NinjaTest, RandomAttackIsAKickOrPunchAndOnlyTheSweepWhooshes) {
    Start();
    std::map<int, int> seen;
    // If the draw is roughly even, the chance that 300 rounds miss a given attack is about 0.8 to
    // the power 300, less than one in 10^28.
    for (int i = 0; i < 300; ++i) {
        ClearHeard();
        n->OnNinjaWin();
        seen[State()]++;
        EXPECT_EQ(attack.value, State());
        EXPECT_EQ(Heard(Paths::NinjaSweep), State() == V(NinjaState::Barrido) ? 1 : 0);
    }
    // The map is sorted by key, so five different keys with 4 the lowest and 8 the highest must be
    // exactly 4, 5, 6, 7 and 8.
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen.begin()->first, 4);
    EXPECT_EQ(seen.rbegin()->first, 8);
}

TEST_F(NinjaTest, BlowLandsWithThunderOnlyOnALastTurn) {
    struct Case {
        bool last;
        int thunder;
        std::int64_t pattern;  // NINJA_WINS 1, NINJA_WINS_MULTI 2
    };
    for (Case c : {Case{false, 0, 2}, Case{true, 1, 1}}) {
        SCOPED_TRACE(c.last ? "last turn" : "ordinary turn");
        if (!n) Start();
        TimeController::m_isLastTurn = c.last;
        ClearHeard();
        j.lines.clear();
        Attack(V(NinjaState::PatadaBaja));
        // 5 frames are 0.083 s, still before the blow; four more make 0.15 s, past it.
        Frames(5);
        EXPECT_EQ(j.Count("hit"), 0);
        Frames(4);  // the blow at 0.1 s
        EXPECT_EQ(j.Count("hit"), 1);
        EXPECT_EQ(Heard(Paths::NinjaHit), 1);
        EXPECT_EQ(Heard(Paths::NinjaThunder), c.thunder);
        // Comparing the whole list also rules out a second vibration from the same blow.
        EXPECT_EQ(Felt(), std::vector<std::int64_t>{c.pattern});
        EXPECT_TRUE(n->m_visualHits[3]->gameObject().activeSelf());  // PatadaBaja's flash
        EXPECT_EQ(n->animator()->speed(), 0);                        // frozen by the shake
        // Half a second outlasts both the shake and the 0.2 s flash, so the ninja must be back in
        // place with the flash off.
        Frames(30);
        EXPECT_EQ(n->transform().localPosition(), (engine::Vec3{-2, 1, 0}));
        EXPECT_FALSE(n->m_visualHits[3]->gameObject().activeSelf());
        // Leaves the attack state, so that the second case enters it afresh and its clip runs from
        // the start.
        n->SetState(V(NinjaState::Stopped));
        Frames(1);
    }
}

TEST_F(NinjaTest, FlashStartsOverOnASecondBlowAndMissingFlashesAreSkipped) {
    Start(2);
    NinjaHit* fist2 = n->m_visualHits[1];
    n->m_currentState = V(NinjaState::Fist2);  // the state alone, without its clip's blow
    n->SetVisualHit();
    // 6 frames are the 0.1 s of growth, so the flash is near full size when it is started again.
    Frames(6);
    EXPECT_GT(fist2->transform().localScale().x, 0.5f);
    n->SetVisualHit();
    // The restart shows at once, before a frame has run.
    EXPECT_EQ(fist2->transform().localScale(), (engine::Vec3{0, 0, 0}));
    Frames(1);
    // One frame of growth reaches about 0.17; a flash that had carried on would be near 1.
    EXPECT_LT(fist2->transform().localScale().x, 0.3f);
    EXPECT_TRUE(fist2->gameObject().activeSelf());

    // The flurry's flash is at index 5, past the end of this list of two, so asking for it must be
    // harmless.
    for (int state : {V(NinjaState::Barrido), V(NinjaState::Multifist), V(NinjaState::Damage)}) {
        n->m_currentState = state;
        n->SetVisualHit();  // no flash for these: nothing happens
    }
    EXPECT_FALSE(n->m_visualHits[0]->gameObject().activeSelf());
}

TEST_F(NinjaTest, FlurrySpeedFollowsTheCrazyTapBar) {
    struct Case {
        float state, timeScale, speed;
    };
    Start();
    // The speed is (0.2 + 1.2 * state) * timeScale: a full bar at 1.6 gives 1.4 * 1.6 = 2.24, an
    // empty one at 1 still gives 0.2, and 0.4 at 2 gives 0.68 * 2 = 1.36.
    for (Case c : {Case{1, 1.6f, 2.24f}, {0, 1, 0.2f}, {0.4f, 1, 0.68f}, {0.4f, 2, 1.36f}}) {
        CrazyTapAction::m_state = c.state;
        TimeController::m_timeScale = c.timeScale;
        ClearHeard();
        n->SetCrazyTapHit();
        EXPECT_FLOAT_EQ(n->animator()->speed(), c.speed) << c.state << " " << c.timeScale;
        EXPECT_EQ(Heard(Paths::NinjaMultifist), 1);
    }
}

TEST_F(NinjaTest, LastTurnFlurryPunchesFromItsClip) {
    Start();
    TimeController::m_isLastTurn = true;
    n->OnPrepareForQTE();
    EXPECT_EQ(State(), V(NinjaState::Multifist));
    // 8 frames are 0.133 s, past the first punch at 0.1 s and before the loop comes round to
    // another.
    Frames(8);
    EXPECT_EQ(Heard(Paths::NinjaMultifist), 1);
    EXPECT_TRUE(n->m_visualHits[5]->gameObject().activeSelf());
    // The same call on an ordinary turn must take the ninja out of the flurry and leave it
    // standing.
    TimeController::m_isLastTurn = false;
    n->OnPrepareForQTE();
    EXPECT_EQ(State(), V(NinjaState::Stopped));
}

TEST_F(NinjaTest, BlinksFiveTimesForTheBlinkDurationTimesTheSpeed) {
    struct Case {
        float timeScale;
        int legFrames;
    };
    // One blink lasts 0.1 s times the time scale, so five take 30 frames at 1 and 60 at 2.
    for (Case c : {Case{1, 6}, Case{2, 12}}) {
        SCOPED_TRACE(c.timeScale);
        if (!n) Start();
        renderer->color = {0.9f, 0.8f, 0.7f, 1};
        const engine::Color before = renderer->color;
        TimeController::m_timeScale = c.timeScale;
        ClearHeard();
        n->OnNinjaFail();
        EXPECT_EQ(State(), V(NinjaState::Damage));
        EXPECT_FLOAT_EQ(n->animator()->speed(), c.timeScale);
        EXPECT_EQ(Heard(Paths::NinjaHurt), 1);
        EXPECT_TRUE(log.Contains("Ninja failed", engine::LogLevel::Log));
        // With 6 frames to a blink the checks fall on frames 5, 7, 28 and 32: the end of the first
        // blink, the start of the second, just before the last one ends and just after.
        Frames(c.legFrames - 1);
        EXPECT_LT(renderer->color.a, 0.3f);  // near the bottom of the first blink
        // Only the alpha moves during a blink; the ninja's tint must stay.
        EXPECT_EQ(renderer->color.r, before.r);
        Frames(2);
        EXPECT_GT(renderer->color.a, 0.7f);  // the second starts again from the colour
        Frames(4 * c.legFrames - 3);         // two frames before the end
        EXPECT_LT(renderer->color.a, 1.0f);
        Frames(4);
        EXPECT_EQ(renderer->color, before);
        EXPECT_EQ(Felt(), std::vector<std::int64_t>{4});  // NINJA_FAILS
    }
}

TEST_F(NinjaTest, ContinueIsRaisedOncePerDefeatedSamurai) {
    Start();
    // The turn is not won yet, so the end of an attack hands nothing over.
    n->SetContinue();
    EXPECT_EQ(j.Count("continue"), 0);
    wonTurn.value = true;
    // The first call raises the event and clears wonTurn, which is why the second one does
    // nothing.
    n->SetContinue();
    n->SetContinue();
    EXPECT_EQ(j.Count("continue"), 1);
    EXPECT_FALSE(wonTurn.value);

    // From the attack clip: the samurai died during the blow, the clip's end hands over.
    wonTurn.value = true;
    Attack(V(NinjaState::Fist1));
    // That makes 0.6 s, or 36 frames; the rest is margin. The journal was not cleared, so the
    // count goes from 1 to 2.
    Frames(50);  // blow at 0.1 s, frozen 0.3 s by its shake, end of the clip 0.2 s later
    EXPECT_EQ(j.Count("continue"), 2);
    n->OnContinue();
    EXPECT_EQ(State(), V(NinjaState::Caminar));
}

TEST_F(NinjaTest, EnduranceShakesBackAndForcedEnduranceDoesNot) {
    Start();
    ClearHeard();
    n->OnSamuraiEndure();
    EXPECT_EQ(n->animator()->speed(), 0);
    EXPECT_EQ(Heard(Paths::NinjaBlockedHit), 1);
    // By then the shake is over: the place is restored and the animator runs at the game's speed
    // again.
    Frames(30);
    EXPECT_EQ(Felt(), std::vector<std::int64_t>{3});  // SAMURAI_BLOCKS
    EXPECT_EQ(n->transform().localPosition(), (engine::Vec3{-2, 1, 0}));
    EXPECT_EQ(n->animator()->speed(), 1);

    n->OnSamuraiForceEndure();
    EXPECT_EQ(j.Count("forceEndure"), 1);
    EXPECT_EQ(n->animator()->speed(), 1);  // the short shake does not freeze the pose
    // The ninja is looked at in the middle of the shake, where it must be off its place although
    // its pose keeps moving.
    Frames(3);
    EXPECT_NE(n->transform().localPosition(), (engine::Vec3{-2, 1, 0}));
    EXPECT_EQ(Heard(Paths::NinjaBlockedHit), 2);
}

TEST_F(NinjaTest, DeathFreezesThenPlaysTheDeathClipAtSpeedOne) {
    Start();
    // Set to 2 so that the checks can tell a fixed time and speed from scaled ones.
    TimeController::m_timeScale = 2;
    n->OnNinjaDeath();
    EXPECT_EQ(Heard(Paths::NinjaDeath), 1);
    EXPECT_EQ(n->animator()->speed(), 0);
    // The freeze lasts a second whatever the time scale: nothing at 58 frames, or 0.97 s, and the
    // game over by 61. At double pace it would have come by frame 30.
    Frames(58);
    EXPECT_EQ(j.Count("gameOver"), 0);
    EXPECT_NE(State(), V(NinjaState::Muerte));
    Frames(3);
    EXPECT_EQ(j.Count("gameOver"), 1);
    EXPECT_EQ(State(), V(NinjaState::Muerte));
    EXPECT_EQ(n->animator()->speed(), 1);
    EXPECT_TRUE(n->m_gameOverShadows->activeSelf());
    // The death clip starts at about frame 60 and calls FadeOut half a second in, near frame 90,
    // so at frame 101 the fade has just begun.
    Frames(40);  // the death clip fades the ninja to black over 2 s from 0.5 s
    EXPECT_LT(renderer->color.a, 1.0f);
    // The fade needs 120 frames from about frame 90, so frame 251 is well past its end. Clear here
    // means black as well as transparent.
    Frames(150);
    EXPECT_EQ(renderer->color, engine::Color::clear());
}

TEST_F(NinjaTest, HeartbeatMaskTakesTheNinjasFrame) {
    Start();
    engine::SpriteSheet sheet("ninja");
    const engine::Sprite* a = &sheet.AddFlat("a", {1, 1});
    const engine::Sprite* b = &sheet.AddFlat("b", {1, 1});
    engine::SpriteMask* mask;
    {
        engine::Engine::BuildScope build(*eng);
        engine::GameObject* o = Make("mask");
        mask = o->AddComponent<engine::SpriteMask>();
        o->AddComponent<HeartbeatMask>()->m_ninjaRenderer = renderer;
    }
    // Two sprites in turn show that the mask follows the renderer from frame to frame and does not
    // just copy it once.
    for (const engine::Sprite* s : {a, b}) {
        renderer->sprite = s;
        Frames(1);
        EXPECT_EQ(mask->sprite, s);
    }
}

// Each effect started again while its previous run is still going ends where it rests: the
// ninja opaque in its own colour, the shaken fighter back in place and moving at the game's
// speed, the white flash clear, the television white.
TEST_F(NinjaTest, AnEffectStartedAgainWhileRunningEndsInItsRestState) {
    Start();
    engine::Image* flash = nullptr;
    engine::Image* tv = nullptr;
    Velmora::Tsubaro::UIFlash* white = nullptr;
    Velmora::Tsubaro::TVScreenBehaviour* television = nullptr;
    {
        engine::Engine::BuildScope build(*eng);
        engine::GameObject* f = Make("WhiteFlash");
        flash = f->AddComponent<engine::Image>();
        flash->color = engine::Color::clear();
        white = f->AddComponent<Velmora::Tsubaro::UIFlash>();
        engine::GameObject* t = Make("TV");
        tv = t->AddComponent<engine::Image>();
        tv->color = {1, 1, 1, 1};
        television = t->AddComponent<Velmora::Tsubaro::TVScreenBehaviour>();
    }
    Frames(1);
    const engine::Color colour{0.9f, 0.8f, 0.7f, 1};
    const engine::Vec3 place{-2, 1, 0};
    struct Case {
        const char* name;
        std::function<void()> start;
        // Must be shorter than the effect, or the second start would find it at rest. At 1.6 a
        // blink lasts 0.16 s, so 0.3 s falls late in the second of five, when the ninja is almost
        // transparent.
        float again;  // seconds between the two starts
    };
    const Case cases[] = {
        {"blink", [&] { n->OnNinjaFail(); }, 0.3f},
        {"blink, a frame apart", [&] { n->OnNinjaFail(); }, 1 / 60.0f},
        {"endure shake", [&] { n->OnSamuraiEndure(); }, 0.2f},
        {"blow shake", [&] { n->Shake(0.3f, 0.3f, 60); }, 0.1f},
        {"white flash", [&] { white->Flash(); }, 0.05f},
        {"television", [&] { television->GoToRed(); }, 0.2f},
    };
    // All the rest states are checked after each case, so an effect that disturbs another one's
    // object shows up too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimeController::m_timeScale = 1.6f;
        TimeController::m_isLastTurn = true;  // the white flash only fires on a last turn
        // Colour and place are set afresh, so a case that ends wrong does not fail the ones after
        // it.
        renderer->color = colour;
        n->transform().SetLocalPosition(place);
        c.start();
        eng->StepSeconds(c.again);
        c.start();
        // Three seconds are far more than the 0.8 s that five blinks take at this time scale.
        eng->StepSeconds(3);
        EXPECT_EQ(renderer->color, colour);
        EXPECT_EQ(n->transform().localPosition(), place);
        EXPECT_FLOAT_EQ(n->animator()->speed(), 1.6f);
        EXPECT_EQ(flash->color, engine::Color::clear());
        EXPECT_EQ(tv->color, (engine::Color{1, 1, 1, 1}));
    }
    // and a later blink still comes back to the ninja's own colour
    n->OnNinjaFail();
    // Had a restart taken a half-faded colour for the ninja's own, this blink would end on that
    // colour.
    eng->StepSeconds(3);
    EXPECT_EQ(renderer->color, colour);
}
