/*
 * Drives a Samurai component frame by frame and checks the states, events, sounds and movement
 * that follow. The fixture registers sprite sheets, builds one samurai with an animator, a body
 * and two slash objects, and gives it pointers to events and variables that the fixture owns. A
 * test sets those variables, fixes the next random draw where chance matters, calls a handler such
 * as OnNinjaWin, and runs frames where clip events or tweens have to play out. Results are read
 * from the animator's State number, the lines in j, the sounds heard and the transform.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "FighterWorld.h"
#include "duel/TimeController.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/tween/TweenService.h"
#include "fighters/Samurai.h"

using namespace fightertest;
using Velmora::Tsubaro::Samurai;
using Velmora::Tsubaro::SamuraiSlash;
using Velmora::Tsubaro::SamuraiState;
using Velmora::Tsubaro::TimeController;

namespace {

int V(SamuraiState s) {
    return static_cast<int>(s);
}

// Default sheet and the four variants; the steady sheets hold the standing frame.
void RegisterSheets() {
    // The returned lambda keeps its own copy of the names because it outlives this call:
    // registering a sheet does not load it, so the fill runs later. The pointers themselves stay
    // valid since they point at string literals.
    auto fill = [](std::vector<const char*> names) {
        return [names](engine::SpriteSheet& s) {
            for (const char* n : names) s.AddFlat(n, {1, 2});
        };
    };
    // The coloured moving sheets leave out samurai_stand, so a standing samurai in green or blue
    // can only find its frame in the steady sheet. The default sheet holds both kinds.
    const std::vector<const char*> moving = {"samurai_walk", "samurai_death", "samurai_strike",
                                             "samurai_block", "samurai_crazy"};
    std::vector<const char*> all = moving;
    all.push_back("samurai_stand");
    engine::SpriteSheets::Register("sheet_samurai", fill(all));
    for (const char* colour : {"green", "blue"}) {
        engine::SpriteSheets::Register(std::string("sheet_samurai_") + colour, fill(moving));
        engine::SpriteSheets::Register(std::string("sheet_samurai_steady_") + colour,
                                       fill({"samurai_stand"}));
    }
}

// The last argument of each AddState is the number the State parameter must hold to select it, so
// these numbers have to agree with SamuraiState and with the literal 3, 4, 6, 7 and 8 used in the
// tests.
std::shared_ptr<engine::AnimatorController> SamuraiController() {
    auto c = std::make_shared<engine::AnimatorController>();
    c->AddState("Stopped", Clip("stand", "samurai_stand", 1, true), 0);
    c->AddState("Caminar", Clip("walk", "samurai_walk", 0.5f, true, {{0.25f, "Step"}}), 1);
    c->AddState("Muerte", Clip("death", "samurai_death", 0.5f, false), 2);
    // Both strikes have the same timing: the slash appears at 0.1 s and the blade lands at 0.2 s.
    // The name index is v - 2, so 3 gives Golpe1 and 4 gives Golpe2.
    for (int v : {3, 4})
        c->AddState("Golpe" + std::to_string(v - 2),
                    Clip("strike", "samurai_strike", 0.4f, false,
                         {{0.1f, "ActivateSlash1"}, {0.2f, "SetHit"}}),
                    v);
    c->AddState("RecibeGolpe", Clip("hurt", "samurai_strike", 0.3f, false), 5);
    for (int v : {6, 7})
        c->AddState("Bloqueo" + std::to_string(v - 5), Clip("block", "samurai_block", 0.3f, false),
                    v);
    // This clip loops, so a blow is due 0.1 s into each 0.3 s round for as long as the state
    // lasts.
    for (int v : {8, 9})
        c->AddState("Golpe" + std::to_string(v - 7) + "CrazyTap",
                    Clip("crazy", "samurai_crazy", 0.3f, true, {{0.1f, "SetCrazyTapHit"}}), v);
    return c;
}

class SamuraiTest : public FighterWorld {
protected:
    ~SamuraiTest() override { eng.reset(); }  // the engine goes before the events it points at
    SamuraiTest() {
        RegisterSheets();
        Listen(hit, "hit");
        Listen(endure, "endure");
        Listen(prepare, "prepare");
        Listen(crazyHit, "crazyHit");
    }

    Samurai* Build(float timeScale = 1) {
        TimeController::m_timeScale = timeScale;
        // The scope ends when Build returns, so a caller sees a finished level in which no frame
        // has run yet. TheColourVariantsAreReadyBeforeTheFirstFrame depends on that gap between
        // Build and Start.
        engine::Engine::BuildScope build(*eng);
        engine::GameObject* go = Make("Samurai");
        go->transform().SetLocalPosition({4, 1, 0});
        auto* r = go->AddComponent<engine::SpriteRenderer>();
        auto* a = go->AddComponent<engine::Animator>();
        a->SetController(SamuraiController());
        // This binding looks names up in the default sheet only. The green and blue sprites
        // expected by ColourVariantFollowsTheRestartCount must therefore be put in place after it
        // within the same frame.
        a->BindSprite(
            [r](const std::string& n) {
                r->sprite = engine::SpriteSheets::Find("sheet_samurai", n);
            },
            r);
        body = go->AddComponent<engine::Rigidbody2D>();
        body->gravityScale = 0;
        s = go->AddComponent<Samurai>();
        s->m_onSamuraiHit = &hit;
        s->m_onSamuraiEndure = &endure;
        s->m_onPrepareQTE = &prepare;
        s->m_onCrazyTapHit = &crazyHit;
        s->m_ninjaWonTurn = &wonTurn;
        s->m_ninjaCurrentAttack = &attack;
        s->m_blockProbability = &blockProbability;
        // The walk-in goes from x = 4 to x = 1, so a samurai on its way in has an x below its
        // origin.
        s->m_targetPosition = {1, 1, 0};
        s->m_stepEvent = Paths::Step;
        for (auto& c : Paths::SamuraiClips) s->m_clipsContainer.m_clips.push_back({c.name, c.path});
        a->BindEvent("SetHit", s, &Samurai::SetHit);
        a->BindEvent("SetCrazyTapHit", s, &Samurai::SetCrazyTapHit);
        a->BindEvent(
            "Step", [this] { s->Step(); }, s);
        a->BindEvent("ActivateSlash1", s, &Samurai::ActivateSlash1);
        // Looping over the addresses of the two fields lets one body build both slashes and store
        // each animator in its own field. They start inactive, so an active slash object means
        // that a strike switched it on.
        for (engine::Animator** slash : {&s->m_slash1, &s->m_slash2}) {
            engine::GameObject* o = Make("slash", go);
            o->SetActive(false);
            auto* sa = o->AddComponent<engine::Animator>();
            auto sc = std::make_shared<engine::AnimatorController>();
            // The event sits exactly at the clip's end, so the slash object is switched off only
            // if an event at the last instant still fires.
            sc->AddState("Slash", Clip("slash", "slash", 0.2f, false, {{0.2f, "Deactive"}}));
            sa->SetController(sc);
            auto* ss = o->AddComponent<SamuraiSlash>();
            sa->BindEvent("Deactive", ss, &SamuraiSlash::Deactive);
            *slash = sa;
        }
        return s;
    }
    void Start(float timeScale = 1) {
        Build(timeScale);
        Frames(1);
    }
    // Reseeds so that the samurai's next integer draw in [lo, hi) is `want`.
    void NextDraw(int lo, int hi, int want) {
        for (std::uint32_t seed = 1;; ++seed) {
            eng->random().Seed(seed);
            if (eng->random().Range(lo, hi) != want) continue;
            eng->random().Seed(seed);
            return;
        }
    }
    int State() const { return s->animator()->GetInteger("State"); }

    // These members are destroyed before the base class part that holds eng, hence the explicit
    // reset in the destructor.
    GameEvent hit, endure, prepare, crazyHit;
    Velmora_Utils::Variables::BoolVariable wonTurn;
    Velmora_Utils::Variables::IntVariable attack;
    Velmora_Utils::Variables::FloatVariable blockProbability;
    Samurai* s = nullptr;
    engine::Rigidbody2D* body = nullptr;
};

}  // namespace

TEST_F(SamuraiTest, BlockWhenTheChanceIsAtLeastTheDraw) {
    struct Case {
        float p;
        int draw;
        bool blocks;
    };
    Start();
    attack.value = 6;  // a kick: the block itself draws nothing
    // Equality counts as a block, so a chance of 0 still blocks on a draw of 0. Only a negative
    // chance loses to every draw, which is how ResetAfterADeathRestoresTheStartExactly forces its
    // deaths.
    for (Case c : {Case{0, 0, true},
                   {0, 1, false},
                   {50, 50, true},
                   {50, 51, false},
                   {99, 99, true},
                   {99, 0, true},
                   {-1, 0, false}}) {
        SCOPED_TRACE(::testing::Message() << "p " << c.p << " draw " << c.draw);
        // Puts the samurai back up after a death in the previous case. It comes before NextDraw so
        // that it cannot use up the prepared draw.
        s->OnContinue();
        wonTurn.value = false;
        j.lines.clear();
        ClearHeard();
        blockProbability.value = c.p;
        NextDraw(0, 100, c.draw);
        s->OnNinjaWin();
        EXPECT_EQ(State(), c.blocks ? V(SamuraiState::Bloqueo2) : V(SamuraiState::Muerte));
        EXPECT_EQ(j.Count("endure"), c.blocks ? 1 : 0);
        EXPECT_EQ(wonTurn.value, !c.blocks);
        EXPECT_EQ(Heard(Paths::SamuraiBlock), c.blocks ? 1 : 0);
        EXPECT_EQ(Heard(Paths::SamuraiDeath), c.blocks ? 0 : 1);
    }
}

TEST_F(SamuraiTest, BlocksFiftyOneTimesInAHundredDrawsAtFifty) {
    Start();
    // With this attack a block is always the second guard, so comparing with Bloqueo2 alone counts
    // every block.
    attack.value = 7;
    blockProbability.value = 50;
    int blocks = 0;
    for (int draw = 0; draw < 100; ++draw) {
        s->OnContinue();
        NextDraw(0, 100, draw);
        s->OnNinjaWin();
        blocks += State() == V(SamuraiState::Bloqueo2);
    }
    // Draws 0 to 50 inclusive are at most 50, which makes 51 blocks and not 50.
    EXPECT_EQ(blocks, 51);
}

TEST_F(SamuraiTest, LastTurnAlwaysDiesAndClosesTheBonus) {
    Start();
    // A chance of 100 would block every draw from 0 to 99 on an ordinary turn, so the deaths below
    // can only come from the last-turn flag.
    blockProbability.value = 100;
    TimeController::m_isLastTurn = true;
    // Both parameters start at the opposite of their expected values, so the final checks cannot
    // pass unless the death changes them.
    MainTrack()->SetParameter("bonus tap", 1);
    MainTrack()->SetParameter("bonus end", 0);
    for (int draw : {0, 50, 99}) {
        s->OnContinue();
        NextDraw(0, 100, draw);
        s->OnNinjaWin();
        EXPECT_EQ(State(), V(SamuraiState::Muerte)) << draw;
    }
    EXPECT_EQ(j.Count("endure"), 0);
    EXPECT_TRUE(wonTurn.value);
    EXPECT_EQ(Param(MainTrack(), "bonus tap"), 0);
    EXPECT_EQ(Param(MainTrack(), "bonus end"), 1);
}

TEST_F(SamuraiTest, KicksAndTheSweepAreAlwaysMetByTheSecondGuard) {
    Start();
    for (int a : {4, 5, 6, 7, 8}) {
        attack.value = a;
        std::set<int> seen;
        // Attacks 4 and 5 must show both guards within these 40 seeds, while 6 and above must
        // never show guard 6. Fixed seeds give the same outcome on each run.
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            eng->random().Seed(seed);
            s->OnSamuraiForceEndure();
            seen.insert(State());
        }
        if (a >= 6)
            EXPECT_EQ(seen, (std::set<int>{7})) << a;
        else
            EXPECT_EQ(seen, (std::set<int>{6, 7})) << a;
    }
}

TEST_F(SamuraiTest, StrikeClipLandsTheBladeAtItsEvent) {
    Start();
    s->OnNinjaFail();
    const int strike = State();
    EXPECT_TRUE(strike == 3 || strike == 4);
    Frames(11);  // 0.183 s: the blade lands at 0.2 s
    EXPECT_EQ(j.Count("hit"), 0);
    EXPECT_TRUE(s->m_slash1->gameObject().activeSelf());
    // 14 frames make 0.233 s, just past the SetHit event.
    Frames(3);
    EXPECT_EQ(j.Count("hit"), 1);
    EXPECT_EQ(Heard(Paths::SamuraiSlashHit), 1);
    EXPECT_TRUE(Samurai::m_ninjaFailedOnLastTurn);
    Frames(20);  // the slash clip switches its object off at its end
    EXPECT_FALSE(s->m_slash1->gameObject().activeSelf());
}

TEST_F(SamuraiTest, CrazyTapStrikesUntilDeath) {
    Start();
    TimeController::m_isLastTurn = true;
    s->OnPrepareForQTE();
    EXPECT_GE(State(), 8);
    Frames(9);  // the first blow comes at 0.1 s
    EXPECT_EQ(j.Count("crazyHit"), 1);
    EXPECT_EQ(Heard(Paths::SamuraiSlashHit), 1);
    EXPECT_GE(State(), 8);

    // Even a certain block does not save the samurai on the last turn, so OnNinjaWin ends the
    // tapping with a death.
    blockProbability.value = 100;
    s->OnNinjaWin();
    j.lines.clear();
    ClearHeard();
    // Calls the clip's handler directly to show that a late blow is ignored once the samurai is
    // dead. The 40 frames after it span two 0.3 s rounds of the looping clip, which would add
    // blows if it were still playing.
    s->SetCrazyTapHit();
    Frames(40);
    EXPECT_EQ(j.Count("crazyHit"), 0);
    EXPECT_EQ(State(), V(SamuraiState::Muerte));
    EXPECT_EQ(Heard(Paths::SamuraiSlashHit), 0);
}

TEST_F(SamuraiTest, ShakeLastsLongerAndTurnsFasterAtHigherSpeed) {
    Start(1.5f);
    Frames(90);  // past the walk-in
    // A place away from the walk-in target, with a depth of 0.5, shows that the shake gives back x
    // and y but ends with z at 0.
    s->transform().SetLocalPosition({2, 1, 0.5f});
    auto path = [this](engine::GameObject* o) {
        std::vector<engine::Vec3> p;
        for (int f = 0; f < 30; ++f) {
            Frames(1);
            p.push_back(o->transform().localPosition());
        }
        return p;
    };
    // The same seed is set again before each reference tween, so equal settings must give equal
    // paths.
    eng->random().Seed(77);
    s->Shake(true);
    EXPECT_EQ(s->animator()->speed(), 0);
    engine::Animator* a = s->animator();
    std::vector<engine::Vec3> shaken;
    float speedDuring = -1;
    for (int f = 0; f < 30; ++f) {
        Frames(1);
        if (f == 25) speedDuring = a->speed();
        shaken.push_back(s->transform().localPosition());
    }
    EXPECT_EQ(speedDuring, 0);  // 0.43 s: still frozen
    EXPECT_FLOAT_EQ(a->speed(), 1.5f);
    EXPECT_EQ(s->transform().localPosition(), (engine::Vec3{2, 1, 0}));

    // 75 is 50 times the 1.5 time scale. The samurai's path must match the reference with 75 and
    // clearly differ from the one with 50.
    for (int vibrato : {75, 50}) {
        engine::GameObject* ref = Make("ref");
        ref->transform().SetLocalPosition({2, 1, 0.5f});
        eng->random().Seed(77);
        engine::Tweens().ShakePosition(ref, 0.45f, 0.3f, vibrato);
        auto expected = path(ref);
        float apart = 0;
        // Stops after 26 frames, 0.433 s, because the 0.45 s shake ends in the next one and the
        // samurai's z is then set to 0, which the reference tween does not do.
        for (int f = 0; f < 26; ++f) apart = std::max(apart, (shaken[f] - expected[f]).Length());
        if (vibrato == 75)
            EXPECT_LT(apart, 1e-4f);
        else
            EXPECT_GT(apart, 0.01f);
    }
}

TEST_F(SamuraiTest, NoShakeWithoutABaseDuration) {
    Start();
    s->m_baseDuration = 0;
    // Comparing with the count before the calls keeps tweens that are already running, such as the
    // walk-in, out of the result.
    const std::size_t tweens = engine::Tweens().count();
    s->Shake(true);
    s->Shake(0.5f, 1, 50);
    EXPECT_EQ(engine::Tweens().count(), tweens);
    EXPECT_EQ(s->animator()->speed(), 1);
}

TEST_F(SamuraiTest, WalkInTakesTheBaseDurationOverTheTimeScale) {
    Start(1.5f);  // 2 s / 1.5 = 1.33 s: 80 frames
    // With the frame run by Start this makes 79, just short of the 80 needed; three more pass it.
    Frames(78);
    EXPECT_EQ(j.Count("prepare"), 0);
    Frames(3);
    EXPECT_EQ(j.Count("prepare"), 1);
    EXPECT_EQ(s->transform().position(), (engine::Vec3{1, 1, 0}));
    EXPECT_GT(Heard(Paths::Step), 0);
}

TEST_F(SamuraiTest, ColourVariantFollowsTheRestartCount) {
    Start();
    const char* sheets[] = {"sheet_samurai", "sheet_samurai_green", "sheet_samurai_blue"};
    // There is no steady sheet for the default colour, so its standing frame comes from
    // sheet_samurai itself.
    const char* steady[] = {"sheet_samurai", "sheet_samurai_steady_green",
                            "sheet_samurai_steady_blue"};
    // Going up to 6 covers two full rounds of three colours and the start of a third: 3 is back to
    // the default, 5 % 3 = 2 gives blue.
    for (int restarts = 0; restarts <= 6; ++restarts) {
        TimeController::m_timesTurnsRestarted = restarts;
        s->SetState(V(SamuraiState::Caminar));
        Frames(1);
        EXPECT_EQ(s->spriteRenderer()->sprite,
                  engine::SpriteSheets::Find(sheets[restarts % 3], "samurai_walk"))
            << restarts;
        s->SetState(V(SamuraiState::Stopped));
        Frames(1);
        EXPECT_EQ(s->spriteRenderer()->sprite,
                  engine::SpriteSheets::Find(steady[restarts % 3], "samurai_stand"))
            << restarts;
    }
}

// Drawing the colour variants takes longer than a frame: they are ready once the level is
// built, before the duel's first frame runs.
TEST_F(SamuraiTest, TheColourVariantsAreReadyBeforeTheFirstFrame) {
    // Registered sheets must still be unloaded here, otherwise the check after Build would prove
    // nothing.
    for (const char* sheet : {"sheet_samurai_green", "sheet_samurai_steady_green",
                              "sheet_samurai_blue", "sheet_samurai_steady_blue"})
        ASSERT_FALSE(engine::SpriteSheets::IsLoaded(sheet)) << sheet;
    Build();
    for (const char* sheet : {"sheet_samurai_green", "sheet_samurai_steady_green",
                              "sheet_samurai_blue", "sheet_samurai_steady_blue"})
        EXPECT_TRUE(engine::SpriteSheets::IsLoaded(sheet)) << sheet;
}

TEST_F(SamuraiTest, ResetAfterADeathRestoresTheStartExactly) {
    Start();
    Frames(130);  // past the walk-in
    const engine::Vec3 origin = s->originPosition();
    EXPECT_EQ(origin, (engine::Vec3{4, 1, 0}));
    blockProbability.value = -1;
    // The second death shows that a reset samurai can die and be reset again with the same result.
    for (int death = 0; death < 2; ++death) {
        s->OnNinjaWin();
        // Half a second into the death the fade, spin and fall are all under way, so the reset has
        // something to undo in each.
        Frames(30);
        EXPECT_LT(s->spriteRenderer()->color.a, 1.0f);
        EXPECT_NE(s->transform().eulerAngles().z, 0);
        EXPECT_EQ(body->gravityScale, 1);
        EXPECT_FALSE(s->m_slash1->gameObject().activeSelf());

        Frames(1);
        s->OnContinue();
        EXPECT_EQ(State(), V(SamuraiState::Caminar));
        EXPECT_EQ(s->transform().localEulerAngles(), (engine::Vec3{0, 0, 0}));
        EXPECT_EQ(s->transform().position(), origin);
        EXPECT_EQ(body->gravityScale, 0);
        // Gravity has built up speed during the fall. Clearing only gravityScale would leave the
        // body drifting away from its origin.
        EXPECT_EQ(body->velocity, (engine::Vec2{0, 0}));
        EXPECT_EQ(s->spriteRenderer()->color, engine::Color::white());
        Frames(10);  // the rewound spin and fade stay put while the next samurai walks in
        EXPECT_EQ(s->spriteRenderer()->color, engine::Color::white());
        EXPECT_EQ(s->transform().localEulerAngles(), (engine::Vec3{0, 0, 0}));
        EXPECT_LT(s->transform().position().x, origin.x);
        Frames(130);
    }
}
