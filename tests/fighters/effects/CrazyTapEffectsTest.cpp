/*
 * Steps the crazy-tap effects frame by frame and checks when they start, how they move or fade and
 * how they end. Their inputs are static: the last-turn flag and game speed of TimeController and
 * the bar in CrazyTapAction::m_state. A test typically builds an effect, runs one frame so that it
 * can start up, sets those statics, calls the effect and steps on. Results are read from the
 * renderers, animators and transforms, or from the recorded audio calls. A frame is 1/60 s, so the
 * frame counts in the checks stand for durations.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "TestWorld.h"
#include "duel/CrazyTapAction.h"
#include "duel/InputsController.h"
#include "duel/TimeController.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/SpriteSheets.h"
#include "fighters/effects/LightningCrazyTap.h"
#include "fighters/effects/Petal.h"
#include "fighters/effects/PetalsCrazyTap.h"
#include "fighters/effects/SFXMultitapProgress.h"
#include "fighters/effects/Tree.h"
#include "fighters/effects/VibrateLayer.h"

using namespace engine;
using namespace Velmora::Tsubaro;

namespace {

// "Idle" until `trigger` plays the one-shot `state`, whose end fires `closingEvent`.
std::shared_ptr<AnimatorController> OneShot(const std::string& trigger, const std::string& state,
                                            float length, const std::string& closingEvent = "") {
    auto c = std::make_shared<AnimatorController>();
    AnimationClip idle;
    idle.length = 1;
    idle.loop = true;
    c->AddState("Idle", std::make_shared<const AnimationClip>(idle));
    AnimationClip shot;
    shot.length = length;
    shot.next = "Idle";
    // The event sits exactly at the clip's end, so it fires as the state hands over to "Idle".
    // With an empty name the clip simply ends without telling anyone.
    if (!closingEvent.empty()) shot.AddEvent(length, closingEvent);
    c->AddState(state, std::make_shared<const AnimationClip>(shot));
    c->AddTrigger(trigger, state);
    return c;
}

// The crazy-tap dressing of a level under a main camera that shows world y -5..5.
struct CrazyTapEffects : TestWorld {
    CrazyTapEffects() {
        auto* cam = Make("Main Camera")->AddComponent<Camera>();
        cam->FitScreen(540, 960, 9.0f / 16.0f);
        Renderer::Of(*eng);
        // The pointer leads into `sheet`, so the petals that use this sprite must be gone before
        // the sheet is.
        petalSprite = &sheet.AddFlat("petal", {0.2f, 0.2f});
    }
    // The engine goes here, while `sheet` is still alive. Left to the base destructor it would go
    // after this struct's own members, and petals would outlive the sprite they point to.
    ~CrazyTapEffects() override { eng.reset(); }

    LightningCrazyTap* MakeLightning() {
        auto* o = Make("Rayo");
        o->AddComponent<SpriteRenderer>()->SetEnabled(false);
        o->AddComponent<Animator>()->SetController(OneShot("Rayo", "Bolt", 0.5f, "Disappear"));
        auto* l = o->AddComponent<LightningCrazyTap>();
        flash = Make("Flash")->AddComponent<SpriteRenderer>();
        // A clear flash has alpha 0, so a later non-zero alpha can only mean that the effect has
        // started.
        flash->color = Color::clear();
        l->m_fadeOut = flash;
        // Ties the event at the end of the "Bolt" clip to the method that hides the bolt; without
        // this binding the clip would end with the bolt still shown.
        o->GetComponent<Animator>()->BindEvent("Disappear", l, &LightningCrazyTap::Disappear);
        return l;
    }
    Tree* MakeTree() {
        auto* o = Make("Tree");
        o->AddComponent<Animator>()->SetController(OneShot("Sacudir", "Shake", 0.5f));
        return o->AddComponent<Tree>();
    }
    SFXMultitapProgress* MakeSound() {
        auto* o = Make("MultitapSound");
        o->AddComponent<AudioSource>()->m_clip = "multitap_progress";
        return o->AddComponent<SFXMultitapProgress>();
    }
    // Returns a builder and not an object, so that a spawner can make as many petals as it needs.
    // The lambda keeps `this` for the sprite and must not be called after the fixture is gone.
    Template PetalTemplate(bool removeAtHigh, Vec2 velocity = {1, 2}) {
        return [this, removeAtHigh, velocity](GameObject* parent) {
            auto* o = GameObject::Create("Petal", parent);
            o->AddComponent<SpriteRenderer>()->sprite = petalSprite;
            AnimationClip flutter;
            flutter.length = 0.5f;
            flutter.loop = true;
            auto c = std::make_shared<AnimatorController>();
            c->AddState("Flutter", std::make_shared<const AnimationClip>(flutter));
            o->AddComponent<Animator>()->SetController(c);
            auto* p = o->AddComponent<Petal>();
            // The two numbers are the ends of the range from which a petal draws its speed. Equal
            // ends, such as {6, 6}, make the speed exact and let a test predict positions.
            p->m_minMaxVelocity = velocity;
            p->m_minMaxScale = {0.5f, 2};
            p->m_removeAtHigh = removeAtHigh;
            return o;
        };
    }
    PetalsCrazyTap* MakePetals(int amount, Vec3 at, Vec2 widths, bool removeAtHigh = false) {
        // The scope stays open while the fields are filled in, so that the spawner starts up with
        // its amount, widths and template already set.
        Engine::BuildScope build(*eng);
        auto* o = Make("Petals");
        o->transform().SetLocalPosition(at);
        auto* p = o->AddComponent<PetalsCrazyTap>();
        p->m_petalsAmount = amount;
        p->m_widths = widths;
        p->m_petalTemplate = PetalTemplate(removeAtHigh);
        return p;
    }
    float CenterFreq() {
        return eng->GetService<AudioSystem>().recording()->global(SFXMultitapProgress::CENTER_FREQ);
    }
    // Counts over the whole recording, so starts from earlier in the same test are included.
    int Starts(const std::string& what) {
        return eng->GetService<AudioSystem>().recording()->Count("start " + what);
    }

    SpriteSheet sheet{"effects-test"};
    const Sprite* petalSprite = nullptr;
    // Null until MakeLightning has run, and replaced by each further call of it.
    SpriteRenderer* flash = nullptr;
};

}  // namespace

// Runs the same calls and probes twice, first with the flag off and then on. The second round
// proves that the probes can see a start, so the silence of the first round means something.
TEST_F(CrazyTapEffects, EachEffectWaitsForTheLastTurn) {
    auto* lightning = MakeLightning();
    auto* tree = MakeTree();
    auto* sound = MakeSound();
    auto* petals = MakePetals(3, {-1, 0, 0}, {1, 1});
    Frames(1);
    struct Case {
        const char* name;
        std::function<void()> call;
        std::function<bool()> changed;
    };
    const Case cases[] = {
        {"lightning", [&] { lightning->Appear(); },
         [&] {
             // Any one of the three signs counts as a start: the bolt shown, the flash coloured or
             // the clip playing. Outside the last turn all three must be missing.
             return lightning->gameObject().GetComponent<SpriteRenderer>()->enabled() ||
                    flash->color.a != 0 ||
                    lightning->gameObject().GetComponent<Animator>()->currentState() == "Bolt";
         }},
        {"tree", [&] { tree->Shake(); },
         [&] { return tree->gameObject().GetComponent<Animator>()->currentState() == "Shake"; }},
        {"sound", [&] { sound->Play(); },
         [&] { return Starts("multitap_progress") > 0 || sound->playing(); }},
        {"petals", [&] { petals->Appear(); },
         [&] {
             bool anyOn = false;
             for (auto* p : petals->petals()) anyOn |= p->activeSelf();
             // The spawner was placed at x -1 and Appear moves it, so a changed x gives a start
             // away even if no petal is on.
             return anyOn || petals->transform().position().x != -1;
         }},
    };
    for (const Case& c : cases) {
        TimeController::m_isLastTurn = false;
        c.call();
        // The frame gives a start that only shows at the next update the chance to be caught.
        Frames(1);
        EXPECT_FALSE(c.changed()) << c.name << " outside the last turn";
    }
    // The same probes see each effect start once the flag is set.
    for (const Case& c : cases) {
        TimeController::m_isLastTurn = true;
        c.call();
        Frames(1);
        EXPECT_TRUE(c.changed()) << c.name << " on the last turn";
    }
}

TEST_F(CrazyTapEffects, LightningFlashFadesInRealTimeAndTheBoltHidesAtItsClipEnd) {
    auto* lightning = MakeLightning();
    auto* bolt = lightning->gameObject().GetComponent<SpriteRenderer>();
    Frames(1);
    TimeController::m_isLastTurn = true;
    TimeController::m_timeScale = 2;  // the flash ignores the game speed
    lightning->Appear();
    EXPECT_TRUE(bolt->enabled());
    EXPECT_EQ(flash->color, (Color{1, 1, 1, 0.4f}));
    // 15 frames are 0.25 s, half of the bolt's 0.5 s clip: the flash must be on its way down from
    // 0.4 but not at zero, and the bolt still visible.
    Frames(15);
    EXPECT_GT(flash->color.a, 0);
    EXPECT_LT(flash->color.a, 0.4f);
    EXPECT_TRUE(bolt->enabled());
    // 31 frames in all, one more than the 30 of the 0.5 s clip, so the closing event has had time
    // to reach Disappear.
    Frames(16);
    EXPECT_EQ(flash->color.a, 0);
    EXPECT_FALSE(bolt->enabled());
}

TEST_F(CrazyTapEffects, CenterFrequencyFollowsTheBarFromTheStartingFill) {
    struct Case {
        float state;
        float expected;
    };
    // The frequency is a straight line from 200 at a fill of 0.4 to 3000 at 1. Halfway, at 0.7, it
    // is 200 + 0.5 * 2800 = 1600.
    const Case cases[] = {{0.4f, 200}, {0.7f, 1600}, {1.0f, 3000}};
    auto* sound = MakeSound();
    Frames(1);
    TimeController::m_isLastTurn = true;
    for (const Case& c : cases) {
        CrazyTapAction::m_state = c.state;
        sound->Play();
        Frames(2);
        EXPECT_FLOAT_EQ(CenterFreq(), c.expected) << "bar " << c.state;
        // The flag is still set, so this really stops the sound and the next Play has to start it
        // again. That is why three starts are counted at the end.
        sound->Stop();
        Frames(1);
    }
    EXPECT_EQ(Starts("multitap_progress"), 3);
}

TEST_F(CrazyTapEffects, CenterFrequencyHoldsItsLastRiseWhenTheBarFalls) {
    auto* sound = MakeSound();
    Frames(1);
    TimeController::m_isLastTurn = true;
    CrazyTapAction::m_state = 0.4f;
    sound->Play();
    Frames(1);
    // A quarter of the way from 0.4 to 1, which gives 200 + 0.25 * 2800 = 900.
    CrazyTapAction::m_state = 0.55f;
    Frames(1);
    EXPECT_FLOAT_EQ(CenterFreq(), 900);
    // Below even the starting fill, where the straight line would give about -733. The value must
    // stay at 900 through all five frames.
    CrazyTapAction::m_state = 0.2f;
    Frames(5);
    EXPECT_FLOAT_EQ(CenterFreq(), 900);
}

// The flag is read at the moment of Stop and not at Play: cleared in between, the call does
// nothing and the sound keeps following the bar.
TEST_F(CrazyTapEffects, StopWorksOnlyWhileTheLastTurnLasts) {
    struct Case {
        const char* name;
        bool lastTurnAtStop;
        bool stillSounding;
    };
    const Case cases[] = {{"won turn, flag still set", true, false},
                          {"lost turn, flag already clear", false, true}};
    for (const Case& c : cases) {
        auto* sound = MakeSound();
        auto* source = sound->gameObject().GetComponent<AudioSource>();
        Frames(1);
        TimeController::m_isLastTurn = true;
        CrazyTapAction::m_state = 0.55f;
        sound->Play();
        Frames(1);
        TimeController::m_isLastTurn = c.lastTurnAtStop;
        sound->Stop();
        // Pushes the bar to the top after the stop. A control that still runs goes to 3000, a
        // stopped one leaves the 900 that belongs to 0.55.
        CrazyTapAction::m_state = 1;
        Frames(2);
        EXPECT_EQ(source->isPlaying(), c.stillSounding) << c.name;
        EXPECT_EQ(sound->playing(), c.stillSounding) << c.name;
        // A stopped control no longer follows the bar.
        EXPECT_FLOAT_EQ(CenterFreq(), c.stillSounding ? 3000 : 900) << c.name;
        // Both cases read the same recorded frequency, so the old control has to go before the
        // next one is built.
        Destroy(&sound->gameObject());
        Frames(1);
    }
}

TEST_F(CrazyTapEffects, LayersTrembleWithTheBarAndLandAtTheWorldOrigin) {
    struct Case {
        float state;
        float reach;
    };
    // The reach is a tenth of the bar: 0.5 allows 0.05 to either side on x and y, and an empty bar
    // allows no movement.
    const Case cases[] = {{1.0f, 0.1f}, {0.5f, 0.05f}, {0.0f, 0}};
    auto* parent = Make("Scenery");
    // An offset parent makes local and world positions differ. Landing at the world origin then
    // means a local position of (-1, -2, 0), which a reset of the local position would miss.
    parent->transform().SetLocalPosition({1, 2, 0});
    auto* layer = Make("Layer", parent)->AddComponent<VibrateLayer>();
    Frames(1);
    for (const Case& c : cases) {
        // Set anew for each case, since the case before leaves the layer at (4, 4, 4). The z of 3
        // is there to be lost: trembling puts the layer at local z 0.
        const Vec3 rest{0.5f, -0.5f, 3};
        layer->transform().SetLocalPosition(rest);
        TimeController::m_isLastTurn = true;
        CrazyTapAction::m_state = c.state;
        // The tremble begins inside this call: the first pass of the loop reads the position
        // before any frame has run and already expects z 0.
        InputsController::EnterLastTurn.Invoke();
        bool moved = false;
        for (int f = 0; f < 10; ++f) {
            Vec3 p = layer->transform().localPosition();
            EXPECT_LE(std::fabs(p.x - rest.x), c.reach) << c.state;
            EXPECT_LE(std::fabs(p.y - rest.y), c.reach) << c.state;
            EXPECT_EQ(p.z, 0) << c.state;
            // Collected over ten frames, because a single random offset could happen to lie on the
            // rest position.
            moved |= p.x != rest.x || p.y != rest.y;
            Frames(1);
        }
        EXPECT_EQ(moved, c.reach > 0) << c.state;
        // Clearing the flag is what ends the tremble; the next frame notices it and drops the
        // layer at the origin instead of at `rest`.
        TimeController::m_isLastTurn = false;
        Frames(1);
        EXPECT_EQ(layer->transform().position(), (Vec3{0, 0, 0})) << c.state;
        // The trembling is over: the layer stays wherever it is put.
        layer->transform().SetLocalPosition({4, 4, 4});
        Frames(2);
        EXPECT_EQ(layer->transform().localPosition(), (Vec3{4, 4, 4})) << c.state;
    }
}

TEST_F(CrazyTapEffects, EmptyPetalPoolOnlyMovesTheSpawner) {
    auto* petals = MakePetals(0, {-1, 3, 2}, {1, 1});
    Frames(1);
    TimeController::m_isLastTurn = true;
    petals->Appear();
    EXPECT_TRUE(petals->gameObject().children().empty());
    // Only x takes the fixed value, while y and z stay as placed.
    EXPECT_EQ(petals->transform().position(), (Vec3{PetalsCrazyTap::APPEAR_X, 3, 2}));
}

// The limits come from where the spawner stood at start-up and not from where Appear moves it.
// Centre (-1, 3) with widths 2 and 1 gives x -2..0 and y 2.5..3.5.
TEST_F(CrazyTapEffects, PetalsScatterOverTheAreaFixedAtStart) {
    auto* petals = MakePetals(12, {-1, 3, 0}, {2, 1});
    Frames(1);
    ASSERT_EQ(petals->petals().size(), 12u);
    // The pool is filled at start-up with petals that are switched off; Appear only turns on and
    // places what is there.
    for (auto* p : petals->petals()) {
        EXPECT_FALSE(p->activeSelf());
        EXPECT_EQ(p->parent(), &petals->gameObject());
    }
    TimeController::m_isLastTurn = true;
    petals->Appear();
    const PetalLimits& l = petals->limits();
    EXPECT_EQ(l.minX, -2);
    EXPECT_EQ(l.maxX, 0);
    EXPECT_EQ(l.minY, 2.5f);
    EXPECT_EQ(l.maxY, 3.5f);
    for (auto* p : petals->petals()) {
        // World positions are compared because the petals are children of a spawner that has just
        // moved.
        Vec3 w = p->transform().position();
        EXPECT_TRUE(p->activeSelf());
        EXPECT_GE(w.x, l.minX);
        EXPECT_LE(w.x, l.maxX);
        EXPECT_GE(w.y, l.minY);
        EXPECT_LE(w.y, l.maxY);
        EXPECT_EQ(w.z, 0);
        auto* petal = p->GetComponent<Petal>();
        float s = p->transform().localScale().x;
        EXPECT_GE(s, 0.5f);
        EXPECT_LE(s, 2);
        // Bigger petals flutter more slowly: a scale of 2 plays the clip at speed 0.5, a scale of
        // 0.5 plays it at 2.
        EXPECT_FLOAT_EQ(p->GetComponent<Animator>()->speed(), 1 / s);
        EXPECT_GE(petal->velocity(), 1);
        EXPECT_LE(petal->velocity(), 2);
    }
    // A second burst while they still fall: placed anew, same size and speed.
    Frames(3);
    GameObject* first = petals->petals()[0];
    const float scale = first->transform().localScale().x;
    const float speed = first->GetComponent<Petal>()->velocity();
    const Vec3 before = first->transform().position();
    petals->Appear();
    // Relies on a random place not repeating exactly, which is unlikely enough for a test.
    EXPECT_NE(first->transform().position(), before);
    EXPECT_EQ(first->transform().localScale().x, scale);
    EXPECT_EQ(first->GetComponent<Petal>()->velocity(), speed);
}

TEST_F(CrazyTapEffects, PetalWithoutRemovalFallsUntilItLeavesTheView) {
    auto* o = Instantiate(PetalTemplate(false, {6, 6}));
    o->transform().SetLocalPosition({0, 4, 0});
    Frames(60);  // 1 s: from y 4 to y -2
    EXPECT_TRUE(o->activeSelf());
    EXPECT_NEAR(o->transform().position().y, -2, 1e-3);
    // Two seconds at 6 units per second would reach y -8, well below the view's lower edge at -5,
    // so the petal must have switched itself off on the way.
    Frames(60);
    EXPECT_FALSE(o->activeSelf());
    EXPECT_LT(o->transform().position().y, -5);
}

TEST_F(CrazyTapEffects, PetalFadesOutAtItsDrawnHeightAndComesBackWhole) {
    auto* o = Instantiate(PetalTemplate(true, {3, 3}));
    auto* petal = o->GetComponent<Petal>();
    auto* sprite = o->GetComponent<SpriteRenderer>();
    o->transform().SetLocalPosition({0, 3, 0});
    // The height is read after this frame, once the petal has started up.
    Frames(1);
    const float high = petal->removeHigh();
    EXPECT_GE(high, 0.21f);
    EXPECT_LE(high, 1.85f);
    // The cap ends the loop if no removal ever begins. At 0.05 per frame the way from y 3 to the
    // lowest height, 0.21, takes about 56 frames.
    int frames = 0;
    while (!petal->beingRemoved() && frames < 120) Frames(1), ++frames;
    ASSERT_TRUE(petal->beingRemoved());
    const float y = o->transform().position().y;
    EXPECT_LE(y, high);
    // One step is 3 / 60 = 0.05, so the fade has to begin on the first frame at or below the drawn
    // height.
    EXPECT_GT(y, high - 3.0f / 60);
    EXPECT_EQ(o->GetComponent<Animator>()->speed(), 0);
    // Ten frames are half of the 20-frame fade: the petal hangs still in the air, half
    // transparent.
    Frames(10);
    EXPECT_EQ(o->transform().position().y, y);
    EXPECT_GT(sprite->color.a, 0);
    EXPECT_LT(sprite->color.a, 1);
    Frames(11);  // the fade takes a third of a second
    EXPECT_FALSE(o->activeSelf());
    EXPECT_FALSE(petal->beingRemoved());
    // Petals are reused, so switching one on again has to undo the fade and restart the flutter.
    o->SetActive(true);
    EXPECT_EQ(sprite->color, Color::white());
    EXPECT_GT(o->GetComponent<Animator>()->speed(), 0);
}
