/*
 * Builds the duel scene from code: camera, scrolling scenery, both fighters, touch actions, score
 * display and game-over screens. BuildGameLevel runs the builders in a fixed order, and each
 * leaves pointers to what it made in a LevelParts, which later builders and the closing WireTurn
 * call read. The objects also communicate through LevelAssets: components get the addresses of its
 * events and values, so two of them given the same field share it without knowing each other. The
 * order matters, because the actions need a label from the HUD and the ninja needs an image from
 * the screens. If the difficulty schedule has problems, they are logged and nothing but the camera
 * is built.
 */
#include "scenes/level/GameLevel.h"

#include <cmath>

#include "duel/ActionGraphicController.h"
#include "duel/ActionTimeBar.h"
#include "duel/ArrowAction.h"
#include "duel/CrazyTapAction.h"
#include "duel/Goal.h"
#include "duel/InputsController.h"
#include "duel/RegisterController.h"
#include "duel/TimeController.h"
#include "duel/TimeScaleChanges.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Debug.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteSheets.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIRect.h"
#include "fighters/GameOverLogics.h"
#include "fighters/HeartbeatMask.h"
#include "fighters/HeartbeatVisual.h"
#include "fighters/LifeBehaviour.h"
#include "fighters/LivesController.h"
#include "fighters/Ninja.h"
#include "fighters/NinjaHit.h"
#include "fighters/Samurai.h"
#include "fighters/ScoreController.h"
#include "fighters/ScoreIncrementDisplayer.h"
#include "fighters/SetStatsSummary.h"
#include "fighters/TVNoiseBehaviour.h"
#include "fighters/UIFlash.h"
#include "fighters/effects/LightningCrazyTap.h"
#include "fighters/effects/LoopMovementBehaviour.h"
#include "fighters/effects/Petal.h"
#include "fighters/effects/PetalsCrazyTap.h"
#include "fighters/effects/RedVignetteBehaviour.h"
#include "fighters/effects/SFXMultitapProgress.h"
#include "fighters/effects/TVScreenBehaviour.h"
#include "fighters/effects/Tree.h"
#include "fighters/effects/VibrateLayer.h"
#include "fighters/effects/VignetteBehaviour.h"
#include "framework/audio/EventPaths.h"
#include "online/seasons/RunTicket.h"
#include "online/seasons/ScoreUpload.h"
#include "scenes/art/GameArt.h"
#include "scenes/level/LevelAssets.h"
#include "scenes/level/LevelKit.h"
#include "scenes/level/LevelParts.h"
#include "scenes/level/PrepareWhenClear.h"
#include "scenes/level/TimeBarStart.h"

namespace tsubaro {

using namespace Velmora::Tsubaro;
using namespace kit;
namespace Paths = Velmora_Utils::AudioManagement::EventPaths;
using engine::Color;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

namespace {

// The layout, in world units: the camera shows 10 units of height (x within about +-2.8).
constexpr float kGroundY = -1.2f;
// The fighters stand 1.1 units either side of the centre, 2.2 apart. The slash and hit flash
// offsets are tuned to that distance, so moving one fighter means checking those too.
constexpr Vec3 kNinjaAt{-1.1f, kGroundY, 0};
constexpr Vec3 kSamuraiTarget{1.1f, kGroundY, 0};
// 1.4 units beyond the view's right edge at about 2.8, so the samurai is out of sight when he is
// created and enters by walking.
constexpr Vec3 kSamuraiOrigin{4.2f, kGroundY, 0};
// The shared centre of every touch action, 1.7 units above the bottom of the view at -5. The time
// bar's height is derived from it, so the two move together.
constexpr Vec3 kActionsAt{0, -3.3f, 0};
constexpr int kTouchLayer = 9;

// Draw order, back to front.
enum Order {
    kSky = -100,
    kSun = -95,
    kHillsFar = -90,
    kHillsNear = -85,
    kTrees = -80,
    kGround = -70,
    kTree = -60,
    kPetals = -5,
    // The samurai is drawn at 0 and the ninja at kFighters + 1. Keep the value 1 free when adding
    // a layer between the fighters and the slashes.
    kFighters = 0,
    kSlash = 5,
    kHitFlash = 6,
    kHeartbeat = 7,
    kLightning = 8,
    kFlashScreen = 9,
    kActionBack = 20,
    kActionFront = 21,
    kBars = 22,
    kIndicator = 23,
};

const char* kFlatSheet = "sheet_level_flat";

// The level is built again for each replay while the process lives on, so the static flag limits
// the registration to the first build.
void RegisterFlatSheet() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::SpriteSheets::Register(kFlatSheet, [](engine::SpriteSheet& s) {
        s.AddFlat("white", {1, 1});
        // The view is about 5.6 by 10 units, so a centred screen of this size overhangs it by
        // about 0.2 at each side and 0.25 at top and bottom.
        s.AddFlat("screen", {6, 10.5f});
        s.AddFlat("glow", {3.2f, 3.6f});  // wider than the ninja in any pose
    });
}

// Looks up a sprite for canvas images, which take a pointer. World objects pass a sheet and a name
// to Sprite instead.
const engine::Sprite* Sp(const std::string& sheet, const std::string& name) {
    return engine::SpriteSheets::Find(sheet, name);
}

// --------------------------------------------------------------------------- world

void BuildCamera() {
    GameObject* cam = Obj("Main Camera", nullptr, {0, 0, -10});
    auto* c = cam->AddComponent<engine::Camera>();
    // The size is half the view's height, so 5 gives the 10 units the layout is based on. Changing
    // it shifts every edge the positions here are measured against.
    c->orthographicSize = 5;
    // Seen wherever no sprite covers the view. After a rejected schedule it is the whole picture.
    c->backgroundColor = {0.55f, 0.75f, 0.9f, 1};
}

// Hangs all the layers from one root, so a single VibrateLayer shakes them together while the
// fighters, who are not its children, stay steady. The looping layers and the tree are kept in p
// for the wiring.
void BuildScenery(LevelParts& p) {
    // The whole scenery trembles during the crazy tap (up to 0.1 units each way) and settles
    // back at the world origin: every layer reaches past the view's edges by more than that.
    GameObject* scenery = Obj("Scenery");
    scenery->AddComponent<VibrateLayer>();
    GameObject* sky = Obj("Sky", scenery);
    Sprite(sky, kSheetScenery, "bg_sky", kSky);
    sky->transform().SetLocalScale({1.1f, 1.1f, 1});
    // Low over the far hills, which hide its lower half.
    GameObject* sun = Obj("Sun", scenery, {0.9f, 0.8f, 0});
    Sprite(sun, kSheetScenery, "bg_sun", kSun);
    sun->transform().SetLocalScale({1.1f, 1.1f, 1});
    struct Layer {
        const char* name;
        const char* sprite;
        float y;
        int order;
        float pass;  // seconds for one 6-unit pass at speed 1
        // Copied to m_affectedByTimeScale. The far hills are the one layer that leaves it off.
        bool scaled;
    };
    // Loop layers are two identical 6-unit halves: a pass from x 3 to x -3 joins seamlessly.
    for (Layer l : {Layer{"HillsFar", "bg_hills_far", kGroundY + 0.6f, kHillsFar, 9.0f, false},
                    Layer{"HillsNear", "bg_hills_near", kGroundY + 0.3f, kHillsNear, 5.0f, true},
                    Layer{"Trees", "bg_trees", kGroundY + 0.1f, kTrees, 3.5f, true},
                    Layer{"Ground", "bg_ground", kGroundY, kGround, 2.0f, true}}) {
        GameObject* o = Obj(l.name, scenery, {3, l.y, 0});
        Sprite(o, kSheetScenery, l.sprite, l.order);
        // The ground reaches past the bottom of the view.
        if (l.order == kGround) o->transform().SetLocalScale({1, 2.05f, 1});
        auto* m = o->AddComponent<LoopMovementBehaviour>();
        // The target keeps the layer's own height, so the pass is purely horizontal. Its start is
        // the x of 3 given at creation, and the two together must span exactly one 6-unit half or
        // the loop jumps.
        m->m_targetPosition = {-3, l.y, 0};
        // The same 6 units in less time means a faster layer: the ground covers 3 units a second,
        // the far hills about 0.67. That difference gives the depth.
        m->m_baseDuration = l.pass;
        // Any other ease would slow down or speed up near the ends of a pass and make the join
        // visible.
        m->m_ease = engine::Ease::Linear;
        m->m_affectedByTimeScale = l.scaled;
        p.movers.push_back(m);
    }
    // The crown stays below the register bar's marks.
    GameObject* tree = Obj("Tree", scenery, {-2.3f, kGroundY + 0.05f, 0});
    tree->transform().SetLocalScale({0.8f, 0.8f, 1});
    auto* tr = Sprite(tree, kSheetScenery, "tree_idle", kTree);
    Animated(tree, "tree", tr, {kSheetScenery});
    p.tree = tree->AddComponent<Tree>();
}

// Builds one slash as a child of its parent, so the position is an offset that travels with the
// samurai. At his post of x 1.1, an offset of -1.3 puts the slash at x -0.2, between the two
// fighters.
GameObject* MakeSlash(GameObject* parent, const char* name, const char* controller, Vec3 at) {
    GameObject* o = Obj(name, parent, at);
    auto* r = Sprite(o, kSheetEffects, "slash1_0", kSlash);
    auto* a = Animated(o, controller, r, {kSheetEffects});
    auto* s = o->AddComponent<SamuraiSlash>();
    // Events are matched by their text at run time. A misspelt name compiles and simply never
    // reaches the method, so these strings must agree with the ones in the clips.
    a->BindEvent("Deactive", s, &SamuraiSlash::Deactive);
    o->SetActive(false);
    return o;
}

// The samurai and the ninja receive the addresses of the same ninjaWonTurn and ninjaCurrentAttack
// assets, so a value set through one is what the other reads.
void BuildSamurai(LevelParts& p, LevelAssets& a) {
    GameObject* o = Obj("Samurai", nullptr, kSamuraiOrigin);
    auto* r = Sprite(o, kSheetSamurai, "samurai_walk_0", kFighters);
    auto* anim = Animated(o, "samurai", r, {kSheetSamurai, kSheetSamuraiSteady});
    auto* body = o->AddComponent<engine::Rigidbody2D>();
    // Nothing here gives him a floor to stand on. With gravity left on, the body would fall away
    // from the ground line he is placed at.
    body->gravityScale = 0;
    auto* s = o->AddComponent<Samurai>();
    p.samurai = s;
    s->m_onSamuraiHit = &a.samuraiHit;
    s->m_onSamuraiEndure = &a.samuraiEndure;
    s->m_onPrepareQTE = &a.prepareQTE;
    s->m_onCrazyTapHit = &a.crazyTapHit;
    s->m_ninjaWonTurn = &a.ninjaWonTurn;
    s->m_ninjaCurrentAttack = &a.ninjaCurrentAttack;
    s->m_blockProbability = &a.currentBlockProbability;
    // The walk from x 4.2 to 1.1 is 3.1 units, so at the base speed he moves at about 1.55 units a
    // second.
    s->m_moveBaseDuration = 2.0f;
    s->m_targetPosition = kSamuraiTarget;
    s->m_arriveEase = engine::Ease::Linear;
    for (auto c : Paths::SamuraiClips) s->m_clipsContainer.m_clips.push_back({c.name, c.path});
    s->m_stepEvent = Paths::Step;
    // The slashes cut across the ninja, in front of the samurai.
    GameObject* s1 = MakeSlash(o, "Slash1", "samurai_slash1", {-1.3f, 1.0f, 0});
    GameObject* s2 = MakeSlash(o, "Slash2", "samurai_slash2", {-1.3f, 0.8f, 0});
    s->m_slash1 = s1->GetComponent<engine::Animator>();
    s->m_slash2 = s2->GetComponent<engine::Animator>();
    // Step is bound as a CharacterBehaviour method, and the cast gives the object pointer the same
    // class as the method pointer. The ninja's Step is bound the same way.
    anim->BindEvent("Step", static_cast<CharacterBehaviour*>(s), &CharacterBehaviour::Step);
    anim->BindEvent("SetHit", s, &Samurai::SetHit);
    anim->BindEvent("SetCrazyTapHit", s, &Samurai::SetCrazyTapHit);
    anim->BindEvent("ActivateSlash1", s, &Samurai::ActivateSlash1);
    anim->BindEvent("ActivateSlash2", s, &Samurai::ActivateSlash2);
}

// The shadows image is a parameter because it belongs to a canvas. The caller has to create it
// first, which is why BuildScreens makes the ninja.
void BuildNinja(LevelParts& p, LevelAssets& a, GameObject* gameOverShadows) {
    GameObject* o = Obj("Ninja", nullptr, kNinjaAt);
    // One step in front of the samurai, so the ninja stays on top where their sprites overlap.
    auto* r = Sprite(o, kSheetNinja, "ninja_stand_0", kFighters + 1);
    auto* anim = Animated(o, "ninja", r, {kSheetNinja});
    auto* n = o->AddComponent<Ninja>();
    p.ninja = n;
    n->m_onNinjaHit = &a.ninjaHit;
    n->m_onSamuraiForceEndure = &a.samuraiForceEndure;
    n->m_onContinue = &a.continueDuel;
    n->m_ninjaWonTurn = &a.ninjaWonTurn;
    n->m_ninjaCurrentAttack = &a.ninjaCurrentAttack;
    n->m_onGameOver = &a.gameOver;
    n->m_gameOverShadows = gameOverShadows;
    for (auto c : Paths::NinjaClips) n->m_clipsContainer.m_clips.push_back({c.name, c.path});
    n->m_stepEvent = Paths::Step;
    anim->BindEvent("Step", static_cast<CharacterBehaviour*>(n), &CharacterBehaviour::Step);
    anim->BindEvent("SetHit", n, &Ninja::SetHit);
    anim->BindEvent("SetCrazyTapHit", n, &Ninja::SetCrazyTapHit);
    anim->BindEvent("SetContinue", n, &Ninja::SetContinue);
    anim->BindEvent("FadeOut", n, &Ninja::FadeOut);

    // Six flashes where the blows land, in the order of the attack states.
    GameObject* flashes = Obj("HitFlashes", nullptr, {kSamuraiTarget.x - 0.2f, kGroundY + 1.1f, 0});
    // The list order is also the index order of m_visualHits, so inserting or swapping a kind
    // shifts the flash shown for every attack after it. The flashes hang from a root object at
    // (0.9, -0.1), not from the ninja, and do not follow his movement.
    for (const char* kind : {"fist1", "fist2", "kickhigh", "kicklow", "sweep", "flurry"}) {
        // Each kind names three things: for fist1 the object is Hit_fist1, the sprite hit_fist1
        // and the controller ninja_hit_fist1. A new kind needs both the sprite and the controller
        // under those names.
        GameObject* f = Obj(std::string("Hit_") + kind, flashes);
        auto* fr = Sprite(f, kSheetEffects, std::string("hit_") + kind, kHitFlash);
        auto* fa = Animated(f, std::string("ninja_hit_") + kind, fr, {kSheetEffects});
        auto* hit = f->AddComponent<NinjaHit>();
        fa->BindEvent("DeactiveAfterTime", hit, &NinjaHit::DeactiveAfterTime);
        n->m_visualHits.push_back(hit);
        f->SetActive(false);
    }

    // The heartbeat on the last life: a red glow inside the ninja's own shape.
    GameObject* beat = Obj("Heartbeat", o);
    GameObject* maskObj = Obj("HeartbeatMask", beat);
    maskObj->AddComponent<engine::SpriteMask>();
    maskObj->AddComponent<HeartbeatMask>()->m_ninjaRenderer = r;
    // The glow is a flat colour larger than the ninja: the mask alone gives it its shape.
    GameObject* glow = Obj("HeartbeatGlow", beat, {0, 0.9f, 0});
    auto* gr = Sprite(glow, kFlatSheet, "glow", kHeartbeat);
    // At an alpha of 0.45 the ninja's own drawing still shows through the red.
    gr->color = {1, 0.1f, 0.1f, 0.45f};
    gr->maskInteraction = engine::MaskInteraction::VisibleInsideMask;
    // With no renderer and no sheets this animator swaps no sprites. Its two events time the
    // heartbeat sounds through HeartbeatVisual.
    auto* ga = Animated(glow, "heartbeat", nullptr, {});
    auto* hv = glow->AddComponent<HeartbeatVisual>();
    hv->m_heartbeat01Event = Paths::Heartbeat01;
    hv->m_heartbeat02Event = Paths::Heartbeat02;
    ga->BindEvent("PlayHeartBeat01", hv, &HeartbeatVisual::PlayHeartBeat01);
    ga->BindEvent("PlayHeartBeat02", hv, &HeartbeatVisual::PlayHeartBeat02);
    // Switching the parent off hides the mask and the glow together, and p.heartbeat lets the
    // wiring switch both back on with one call.
    beat->SetActive(false);
    p.heartbeat = beat;
}

// Creates the lightning, the petals and the tap sound, which p carries to the wiring. None of them
// depends on the fighters' objects, just on the fixed positions.
void BuildWorldEffects(LevelParts& p) {
    // A white screen in front of the scenery that the lightning flashes.
    GameObject* flash = Obj("LightningFlash", nullptr, {0, 0, 0});
    // At order 9 the white covers the fighters and the bolt, which is at 8, but stays behind the
    // action graphics that start at 20.
    auto* fr = Sprite(flash, kFlatSheet, "screen", kFlashScreen);
    // White with zero alpha, so the screen is invisible until its alpha is raised. The renderer is
    // handed to the lightning below as m_fadeOut.
    fr->color = {1, 1, 1, 0};
    GameObject* bolt = Obj("Lightning", nullptr, {kSamuraiTarget.x, kGroundY + 0.2f, 0});
    auto* br = Sprite(bolt, kSheetEffects, "lightning_0", kLightning);
    // Only the renderer is turned off, not the object, so the bolt's animator and
    // LightningCrazyTap stay active while nothing is drawn.
    br->SetEnabled(false);
    auto* ba = Animated(bolt, "lightning", br, {kSheetEffects});
    p.lightning = bolt->AddComponent<LightningCrazyTap>();
    p.lightning->m_fadeOut = fr;
    ba->BindEvent("Disappear", p.lightning, &LightningCrazyTap::Disappear);

    GameObject* petals = Obj("Petals", nullptr, {-2.0f, 4.2f, 0});
    p.petals = petals->AddComponent<PetalsCrazyTap>();
    // The petals themselves are not created here. The component gets this amount and a function
    // that makes one petal per call.
    p.petals->m_petalsAmount = 30;
    p.petals->m_widths = {4, 2};
    // Counted per level, so every duel's petals go the same way, replayed or played.
    p.petals->m_petalTemplate = [made = 0](GameObject* parent) mutable {
        GameObject* o = GameObject::Create("Petal", parent);
        auto* r = o->AddComponent<engine::SpriteRenderer>();
        r->sprite = engine::SpriteSheets::Find(kSheetScenery, "petal_0");
        r->sortingOrder = kPetals;
        Animated(o, "petal", r, {kSheetScenery});
        auto* pt = o->AddComponent<Petal>();
        pt->m_minMaxVelocity = {0.8f, 1.6f};
        pt->m_minMaxScale = {0.6f, 1.2f};
        // The first petal gets true, the second false, and so on, so thirty calls give fifteen of
        // each. The counter lives inside the lambda, which is why it is mutable, and a copy of the
        // function would carry its own count.
        pt->m_removeAtHigh = (made++ % 2) == 0;
        pt->m_highBounds = {1.85f, 0.21f};
        return o;
    };

    GameObject* sound = Obj("MultitapSound");
    sound->AddComponent<engine::AudioSource>()->m_clip = Paths::MultitapSource;
    p.multitapSound = sound->AddComponent<SFXMultitapProgress>();
}

// --------------------------------------------------------------------------- actions

void CommonAction(Action* action, LevelAssets& a, ActionTimeBar* bar, float seconds) {
    // Gives an action the links that all kinds share. Every action reports to the same success and
    // failure events, so listeners subscribe once and not per action. The bar may be null, as it
    // is for the crazy tap.
    action->m_inputEnabled = &a.inputEnabled;
    action->m_timeBar = bar;
    action->onSuccess = &a.actionSucceeded;
    action->onFail = &a.actionFailed;
    action->m_actionTime = seconds;
}

void Beeping(GameObject* graphic) {
    auto* g = graphic->AddComponent<ActionGraphicController>();
    // The graphic both carries the controller and is the object it controls.
    g->m_sprite = graphic;
    g->m_beepEvent = Paths::Beep;
}

// A double tap is still one goal, one that needs two touches, and not two goals in sequence.
// Adding a triple tap would take no more than another call with touches set to 3.
GoalsAction* MakeTapAction(GameObject* root, const char* name, int touches, float seconds,
                           LevelAssets& a, ActionTimeBar* bar) {
    GameObject* o = Obj(name, root, kActionsAt);
    auto* action = o->AddComponent<GoalsAction>();
    CommonAction(action, a, bar, seconds);
    GameObject* ring = Obj("Graphic", o);
    Sprite(ring, kSheetInterface, "goal_ring", kActionBack);
    // The larger ring is what tells the player that one tap will not be enough.
    if (touches > 1) ring->transform().SetLocalScale({1.25f, 1.25f, 1});
    Beeping(ring);
    GameObject* g = Obj("Goal0", o);
    Sprite(g, kSheetInterface, "goal", kActionFront);
    g->AddComponent<engine::BoxCollider2D>()->size = {1.2f, 1.2f};
    auto* goal = g->AddComponent<SingleTapGoal>();
    // The goal and its action point at each other: the goal through m_goalsActionParent, the
    // action through SetGoals. Both links have to be set.
    goal->m_goalsActionParent = action;
    goal->m_orderInSequence = 0;
    goal->m_onEnter = false;
    goal->m_touchesToBeReached = touches;
    action->SetGoals({goal});
    o->SetActive(false);
    return action;
}

// The direction must have length 1, because the goals are placed at multiples of it. The sprite is
// picked separately and is not derived from the direction.
ArrowAction* MakeArrowAction(GameObject* root, const char* name, ArrowAction::ArrowType type,
                             const char* sprite, Vec2 dir, float seconds, LevelAssets& a,
                             ActionTimeBar* bar) {
    GameObject* o = Obj(name, root, kActionsAt);
    auto* action = o->AddComponent<ArrowAction>();
    CommonAction(action, a, bar, seconds);
    action->m_type = type;
    GameObject* graphic = Obj("Graphic", o);
    Sprite(graphic, kSheetInterface, sprite, kActionBack);
    Beeping(graphic);
    // Three goals along the arrow, tail to head, a unit apart.
    std::vector<Goal*> goals;
    for (int i = 0; i < 3; ++i) {
        // Runs -1, 0, 1, which centres the middle goal on the action. For UpRight the goals land
        // at about (-0.71, -0.71), (0, 0) and (0.71, 0.71), still one unit apart along the
        // diagonal.
        float t = static_cast<float>(i - 1);
        GameObject* g = Obj("Goal" + std::to_string(i), o, {dir.x * t, dir.y * t, 0});
        // Boxes of 0.6 at unit spacing never overlap. Straight arrows leave 0.4 between them, and
        // diagonals leave about 0.1 on each axis, so a much larger box would merge the diagonal
        // goals first.
        g->AddComponent<engine::BoxCollider2D>()->size = {0.6f, 0.6f};
        auto* goal = g->AddComponent<Goal>();
        goal->m_goalsActionParent = action;
        // The tail is 0 and the head is 2, so the sequence runs the way the arrow points.
        goal->m_orderInSequence = i;
        goal->m_onEnter = true;
        goals.push_back(goal);
    }
    action->SetGoals(goals);
    action->m_onlyActivateCurrentGoal = false;
    o->SetActive(false);
    return action;
}

// Builds the mash-the-screen action. It differs from the others in having no goals and no time
// bar: one large collider takes the taps, and the state is shown by an indicator between two
// limits.
CrazyTapAction* MakeCrazyTap(GameObject* root, LevelAssets& a, LevelParts& p) {
    GameObject* o = Obj("CrazyTap", root, kActionsAt);
    // Centred on the action, this reaches from x -2.7 to 2.7 and from y -4.9 to -1.7, nearly the
    // whole lower part of the view. The player can tap anywhere there and need not hit the
    // graphic.
    o->AddComponent<engine::BoxCollider2D>()->size = {5.4f, 3.2f};
    auto* action = o->AddComponent<CrazyTapAction>();
    CommonAction(action, a, nullptr, 1);
    // The same soundtrack event that the time controller is given, so both act on one piece of
    // music.
    action->m_ostEvent = Paths::Soundtrack;
    GameObject* graphic = Obj("Graphic", o);
    Sprite(graphic, kSheetInterface, "goal", kActionBack);
    graphic->transform().SetLocalScale({1.4f, 1.4f, 1});
    action->m_sprite = graphic;
    // The tug of war: the shuriken slides along the track between the two heads.
    GameObject* track = Obj("Track", o, {0, 1.55f, 0});
    Sprite(track, kSheetInterface, "bar_crazytap", kBars);
    // The limits are empty markers that give the ends of the shuriken's travel. It starts at 0,
    // exactly halfway, with 1.48 units to either side, and each head sits 0.37 beyond its limit so
    // the shuriken stops short of the head's centre.
    action->m_limitMin = Obj("LimitMin", o, {-1.48f, 1.55f, 0});
    action->m_limitMax = Obj("LimitMax", o, {1.48f, 1.55f, 0});
    GameObject* shuriken = Obj("Shuriken", o, {0, 1.55f, 0});
    Sprite(shuriken, kSheetInterface, "shuriken", kIndicator);
    action->m_indicator = shuriken;
    GameObject* progress = Obj("NinjaProgress", o, {-1.24f, 1.2f, 0});
    Sprite(progress, kSheetInterface, "bar_progress", kBars)->color = {0.3f, 0.9f, 0.4f, 1};
    action->m_ninjaProgressBar = progress;
    GameObject* nh = Obj("NinjaHead", o, {-1.85f, 1.55f, 0});
    Sprite(nh, kSheetInterface, "head_ninja", kIndicator);
    action->m_ninjaHead = nh;
    GameObject* sh = Obj("SamuraiHead", o, {1.85f, 1.55f, 0});
    Sprite(sh, kSheetInterface, "head_samurai", kIndicator);
    action->m_samuraiHead = sh;
    // BuildHud must already have run, because it creates this label. Without it p.tapsCount would
    // not point at anything to take the text from.
    action->m_tapsCountText = p.tapsCount->GetComponent<engine::Text>();
    o->SetActive(false);
    return action;
}

// Creates the touch side of the duel: the dealer, the finger, the time bar, all the actions and
// the row of past results. The dealer exists from the start, but its links are filled in after the
// things they point at have been made.
void BuildActions(LevelParts& p, LevelAssets& a) {
    // The dealer updates before the actions read AllowPressing, so it is created first.
    GameObject* inputs = Obj("InputsController");
    p.inputs = inputs->AddComponent<InputsController>();
    GameObject* finger = Obj("FingerPoint");
    finger->layer = kTouchLayer;
    finger->AddComponent<engine::CircleCollider2D>()->radius = 0.15f;
    finger->AddComponent<FingerPoint>()->m_onPointerReleased = &a.pointerReleased;
    finger->SetActive(false);

    // The height works out at -3.3 + 1.75 = -1.55, between the ground line at -1.2 and the action
    // graphics. This one bar serves all ten timed actions.
    GameObject* barObj = Obj("TimeBar", nullptr, {-1.28f, kActionsAt.y + 1.75f, 0});
    Sprite(barObj, kSheetInterface, "bar_time", kBars);
    barObj->AddComponent<TimeBarStart>();
    auto* bar = barObj->AddComponent<ActionTimeBar>();
    // The score controller gets this same asset, which is how the state of the bar reaches the
    // scoring.
    bar->m_currentBarState = &a.currentBarState;
    barObj->SetActive(false);

    GameObject* root = Obj("Actions");
    using T = ArrowAction::ArrowType;
    // One over the square root of two. It gives the diagonals length 1, like the straight arrows,
    // so the goals keep the same spacing in all eight directions.
    const float d = 0.70710678f;
    p.actions.push_back(MakeTapAction(root, "Tap", 1, 1.2f, a, bar));
    p.actions.push_back(MakeTapAction(root, "TapDouble", 2, 1.6f, a, bar));
    struct Arrow {
        const char* name;
        T type;
        const char* sprite;
        Vec2 dir;
        float seconds;
    };
    // Within a row the type, sprite and direction have to agree: the sprite is what the player
    // sees, the direction is where the goals go. Diagonals get 1.5 seconds against 1.3 for the
    // straight arrows.
    for (Arrow ar : {Arrow{"Up", T::Up, "arrow_up", {0, 1}, 1.3f},
                     Arrow{"Down", T::Down, "arrow_down", {0, -1}, 1.3f},
                     Arrow{"Left", T::Left, "arrow_left", {-1, 0}, 1.3f},
                     Arrow{"Right", T::Right, "arrow_right", {1, 0}, 1.3f},
                     Arrow{"UpLeft", T::UpLeft, "arrow_upleft", {-d, d}, 1.5f},
                     Arrow{"DownLeft", T::DownLeft, "arrow_downleft", {-d, -d}, 1.5f},
                     Arrow{"UpRight", T::UpRight, "arrow_upright", {d, d}, 1.5f},
                     Arrow{"DownRight", T::DownRight, "arrow_downright", {d, -d}, 1.5f}})
        p.actions.push_back(
            MakeArrowAction(root, ar.name, ar.type, ar.sprite, ar.dir, ar.seconds, a, bar));
    p.crazyTap = MakeCrazyTap(root, a, p);
    // Goes in last, at index 10, after two taps and eight arrows. The lists of the dealer and of
    // PrepareWhenClear are both filled from this vector, so an index means the same action in all
    // three.
    p.actions.push_back(p.crazyTap);

    p.inputs->m_inputEnabled = &a.inputEnabled;
    p.inputs->m_fingerPoint = finger;
    p.inputs->m_currentAction = &a.currentAction;
    for (Action* act : p.actions) p.inputs->m_actions.push_back(&act->gameObject());

    // Marks of past results hang in a row under the top bar, the newest on the right; each
    // pushes the older ones left until they leave the view. Turned a quarter: a mark's length
    // runs down, the step runs left. The slots, 0.27 units apart, put the twentieth wholly
    // inside the picture (its cross too) and the twenty-first wholly outside.
    GameObject* reg = Obj("RegisterBar", nullptr, {2.74f, 2.9f, 0});
    reg->transform().SetLocalScale({0.45f, 0.45f, 1});
    reg->transform().SetLocalEulerAngles({0, 0, -90});
    p.registerBar = reg->AddComponent<RegisterController>();
    p.registerBar->m_timeBar = barObj->GetComponent<engine::SpriteRenderer>();
    // The register gets a function that builds a mark, not a ready-made one. The lambda captures
    // nothing, so it can still be called long after this builder has returned.
    p.registerBar->m_regRootTemplate = [](GameObject* parent) {
        GameObject* rootMark = GameObject::Create("RegRoot", parent);
        rootMark->transform().SetLocalScale({0.5f, 1, 1});  // half the time bar's length
        GameObject* mark = GameObject::Create("Mark", rootMark);
        auto* r = mark->AddComponent<engine::SpriteRenderer>();
        r->sprite = engine::SpriteSheets::Find(kSheetInterface, "bar_register");
        r->sortingOrder = kBars;
        mark->AddComponent<RegBar>();
        GameObject* cross = GameObject::Create("Failed", rootMark);
        // With the bar turned by -90 degrees, negative local x points up on screen. The parents'
        // scales shrink the offset to 0.3 * 0.5 * 0.45, about 0.07 world units.
        cross->transform().SetLocalPosition({-0.3f, 0, 0});  // just above the mark
        // Undoes the root's 0.5 along the same axis, since 2 * 0.5 = 1. Otherwise the cross would
        // be squashed to half its length along with the mark.
        cross->transform().SetLocalScale({2, 1, 1});
        auto* cr = cross->AddComponent<engine::SpriteRenderer>();
        // Static, so the string is built once and reused, which spares an allocation for every
        // mark.
        static const std::string kFailSprite = "bar_register_fail";  // past the short-string size
        cr->sprite = engine::SpriteSheets::Find(kSheetInterface, kFailSprite);
        cr->sortingOrder = kIndicator;
        cross->SetActive(false);
        return rootMark;
    };
}

// --------------------------------------------------------------------------- interface

GameObject* FullScreen(GameObject* canvas, const char* name, Color color,
                       const engine::Sprite* sprite) {
    GameObject* o = Obj(name, canvas);
    Stretch(o);
    ImageOf(o, color, sprite);
    return o;
}

// The position is an offset from the anchor. A label anchored to the top therefore has a negative
// y, and one anchored to the right a negative x.
GameObject* Label(GameObject* parent, const char* name, Vec2 anchor, Vec2 at, Vec2 size,
                  const std::string& text, float fontSize, engine::TextAnchor align,
                  Color color = Color::white()) {
    GameObject* o = Obj(name, parent);
    Box(o, anchor, at, size);
    auto* t = TextOf(o, text, fontSize, align, color);
    t->bold = true;
    return o;
}

// Sets a label's pivot where it should grow from, keeping its place.
GameObject* Pivoted(GameObject* o, Vec2 pivot) {
    engine::UIRect* box = engine::UIRect::Of(*o);
    // Read before the pivot changes and written back after, so the same offset now places the new
    // pivot point. RoundText at x 40 begins 40 units from the left edge; with a centred pivot its
    // 480 units would start at -200, off the canvas.
    const Vec2 at = box->anchoredPosition();
    box->SetPivot(pivot);
    box->SetAnchoredPosition(at);
    return o;
}

// Makes the button and its caption but no action. The caller attaches onClick, since the handler's
// object may not be known here.
GameObject* MakeButton(GameObject* parent, const char* name, Vec2 at, const std::string& text,
                       Color color) {
    GameObject* o = Obj(name, parent);
    Box(o, {0.5f, 0.5f}, at, {560, 150});
    ImageOf(o, color, nullptr, true);
    o->AddComponent<engine::Button>();
    Label(o, "Label", {0.5f, 0.5f}, {0, 0}, {540, 130}, text, 64, engine::TextAnchor::MiddleCenter);
    return o;
}

// Has to run before BuildActions, which takes the taps label from p, and before the time
// controller looks up the round text.
void BuildHud(LevelParts& p, LevelAssets& a) {
    GameObject* canvas = Obj("Canvas");
    canvas->AddComponent<engine::Canvas>();
    const Vec2 topLeft{0, 1}, topRight{1, 1};

    // The top bar, canvas units (1080 wide): hearts and the score on the first row; the round
    // and the increment with its badge on the second; turn and speed under the round; the
    // television under the increment. The score is right-aligned and has room for
    // "9999999 points"; the increment pulses about its right edge, so it never leaves the
    // canvas, and its badge sits left of it, clear of the round.
    GameObject* lives = Obj("Lives", canvas);
    Box(lives, topLeft, {220, -100}, {360, 120});
    p.lives = lives->AddComponent<LivesController>();
    // The score controller, the white flash and PrepareWhenClear all point at this same count, so
    // a lost life reaches each of them without a call between them.
    p.lives->m_lifesCount = &a.livesLeft;
    p.lives->m_onLastLife = &a.lastLife;
    p.lives->m_onLastLifeTo2 = &a.lastLifeTo2;
    p.lives->m_onNinjaDeath = &a.ninjaDeath;
    p.lives->m_lastHeartParam = Paths::LastHeartParam;
    for (int i = 0; i < 3; ++i) {
        GameObject* h = Obj("Heart" + std::to_string(i + 1), lives);
        // The centres fall at 60, 180 and 300. At 110 wide, the last heart ends at 355 and fits
        // the 360 of its row. A fourth would need a wider row, which would run into the score.
        Box(h, {0, 0.5f}, {60.0f + 120.0f * static_cast<float>(i), 0}, {110, 110});
        auto* img = ImageOf(h, Color::white(), Sp(kSheetInterface, "heart_full"));
        auto* anim = AnimatedImage(h, "heart", img, {kSheetInterface});
        auto* life = h->AddComponent<LifeBehaviour>();
        anim->BindEvent("Destroy", life, &LifeBehaviour::Destroy);
        // Kept left to right, so index 0 is the leftmost heart.
        p.lives->m_lifes.push_back(life);
    }

    const Vec2 left{0, 0.5f}, right{1, 0.5f};
    // BuildGameLevel finds this object by its name to give it to the time controller, so renaming
    // it here means changing that lookup as well.
    Pivoted(Label(canvas, "RoundText", topLeft, {40, -200}, {480, 80}, "Round 1", 60,
                  engine::TextAnchor::MiddleLeft),
            left);
    GameObject* turn = Pivoted(Label(canvas, "TurnText", topLeft, {40, -264}, {480, 50}, "", 40,
                                     engine::TextAnchor::MiddleLeft, {1, 1, 1, 0.85f}),
                               left);
    p.turn = turn->AddComponent<Turn>();
    GameObject* speed = Pivoted(Label(canvas, "SpeedText", topLeft, {40, -314}, {480, 50}, "", 40,
                                      engine::TextAnchor::MiddleLeft, {1, 1, 1, 0.85f}),
                                left);
    p.velocity = speed->AddComponent<Velocity>();

    // The right edge is 36 in from the canvas edge, so the box runs from 424 to 1044. The hearts
    // end at 400, which leaves 24 units between them.
    GameObject* scoreLabel = Pivoted(Label(canvas, "ScoreText", topRight, {-36, -100}, {620, 90},
                                           "0", 64, engine::TextAnchor::MiddleRight),
                                     right);
    GameObject* inc =
        Pivoted(Label(canvas, "ScoreIncrement", topRight, {-36, -205}, {240, 80}, "+0 !", 52,
                      engine::TextAnchor::MiddleRight, {1, 0.9f, 0.3f, 1}),
                right);
    GameObject* badge = Obj("FullHealthBonus", inc);
    // Measured from the increment's left edge at 804, so the badge covers 714 to 794. The round
    // label ends at 520. As a child, the badge also pulses and hides with the increment.
    Box(badge, {0, 0.5f}, {-50, 0}, {80, 80});
    ImageOf(badge, Color::white(), Sp(kSheetInterface, "score_badge"));
    badge->SetActive(false);
    auto* displayer = inc->AddComponent<ScoreIncrementDisplayer>();
    displayer->m_currentScore = &a.currentScore;
    displayer->m_scoreText = scoreLabel->GetComponent<engine::Text>();
    displayer->m_fullHealthBonus = badge;
    inc->SetActive(false);
    // The score controller has its own object because the increment is switched off between uses,
    // and a controller placed on it would be switched off too.
    GameObject* score = Obj("Score", canvas);
    p.score = score->AddComponent<ScoreController>();
    p.score->m_currentBarState = &a.currentBarState;
    p.score->m_currentAction = &a.currentAction;
    p.score->m_currentScore = &a.currentScore;
    p.score->m_currentLives = &a.livesLeft;
    p.score->m_thisSeasonNumber = &a.thisSeasonNumber;
    p.score->m_currentSeasonNumber = &a.currentSeasonNumber;
    p.score->m_incrementDisplayer = displayer;
    // The upload is passed in as something to call, so the controller itself holds no knowledge of
    // the service.
    p.score->m_uploadScore = ScoreUploadToService();

    // The television in the corner shows its idle picture; it turns red when a blow lands on
    // the ninja, then white (the picture as it is) again.
    GameObject* tv = Obj("TVScreen", canvas);
    // The right edge is at -111 + 75 = -36, in line with the score and the increment. The top is
    // at -251, just under the increment's bottom at -245.
    Box(tv, topRight, {-111, -306}, {150, 110});
    ImageOf(tv, {0.08f, 0.08f, 0.1f, 1}, nullptr);
    GameObject* tvScreen = Obj("Screen", tv);
    // Leaves 12 units of the dark box showing on every side, which forms the set's frame.
    Box(tvScreen, {0.5f, 0.5f}, {0, 0}, {126, 86});
    ImageOf(tvScreen, Color::white(), Sp(kSheetScreens, "tv_idle"));
    p.tvScreen = tvScreen->AddComponent<TVScreenBehaviour>();

    // The crazy tap's count, shown only while it runs.
    p.tapsCount = Label(canvas, "TapsCount", {0.5f, 0}, {0, 130}, {500, 90}, "0", 80,
                        engine::TextAnchor::MiddleCenter, {1, 0.95f, 0.4f, 1});
    p.tapsCount->SetActive(false);
}

// Creates the full-screen layers and the game-over menu. They are split over two canvases so that
// the shading falls behind the HUD while the flash, the noise and the menu cover it.
void BuildScreens(LevelParts& p, LevelAssets& a) {
    GameObject* canvas = Obj("ScreenCanvas");
    canvas->AddComponent<engine::Canvas>()->sortingOrder = 10;
    // The vignettes shade the duel, not the hearts and the score.
    GameObject* shade = Obj("VignetteCanvas");
    shade->AddComponent<engine::Canvas>()->sortingOrder = -1;
    GameObject* red =
        FullScreen(shade, "RedVignette", {1, 0, 0, 0}, Sp(kSheetScreens, "vignette_red"));
    p.redVignette = red->AddComponent<RedVignetteBehaviour>();
    p.redVignette->m_baseDuration = 1.0f;
    p.redVignette->m_mustBlink = true;
    p.redVignette->m_blinksPerSecond = 4;
    // The two colours differ in alpha alone, so the blink makes the same red stronger and weaker.
    // The image itself starts at alpha 0 and is unseen until the blinking begins.
    p.redVignette->m_blinkColor1 = {1, 0, 0, 0.85f};
    p.redVignette->m_blinkColor2 = {1, 0, 0, 0.35f};

    GameObject* dark =
        FullScreen(shade, "Vignette", Color::white(), Sp(kSheetScreens, "vignette_dark_0"));
    AnimatedImage(dark, "vignette", dark->GetComponent<engine::Image>(), {kSheetScreens});
    p.vignette = dark->AddComponent<VignetteBehaviour>();

    GameObject* flash = FullScreen(canvas, "WhiteFlash", Color::clear(), nullptr);
    p.whiteFlash = flash->AddComponent<UIFlash>();
    p.whiteFlash->m_lives = &a.livesLeft;

    GameObject* shadows =
        FullScreen(canvas, "GameOverShadows", Color::white(), Sp(kSheetScreens, "vignette_dark_3"));
    shadows->SetActive(false);
    // The ninja is a world object, yet he is made here because he takes the shadows image, which
    // has just been created.
    BuildNinja(p, a, shadows);

    // Starts at alpha 0, so the static is in place but cannot be seen until its alpha is raised.
    GameObject* noise =
        FullScreen(canvas, "TVNoise", {1, 1, 1, 0}, Sp(kSheetScreens, "tv_static_0"));
    AnimatedImage(noise, "tv_static", noise->GetComponent<engine::Image>(), {kSheetScreens});
    p.tvNoise = noise->AddComponent<TVNoiseBehaviour>();
    p.tvNoise->m_onAppearGameOverMenu = &a.appearGameOverMenu;

    // The game-over menu: the run's summary, replay and the main menu.
    GameObject* menu = Obj("GameOverMenu", canvas);
    Stretch(menu);
    GameObject* panel = Obj("Panel", menu);
    Box(panel, {0.5f, 0.5f}, {0, 0}, {860, 1100});
    ImageOf(panel, {0.06f, 0.05f, 0.08f, 0.88f}, nullptr, true);
    Label(panel, "Title", {0.5f, 1}, {0, -120}, {800, 140}, "GAME OVER", 110,
          engine::TextAnchor::MiddleCenter, {1, 0.3f, 0.25f, 1});
    Label(panel, "SamuraisCaption", {0.5f, 1}, {0, -245}, {800, 60}, "Samurai defeated", 40,
          engine::TextAnchor::MiddleCenter, {1, 1, 1, 0.7f});
    // This and the final score start empty. SetStatsSummary gets both texts and the shared score
    // to fill them from.
    GameObject* samurais = Label(panel, "SamuraisDefeated", {0.5f, 1}, {0, -310}, {800, 90}, "", 54,
                                 engine::TextAnchor::MiddleCenter);
    GameObject* finalScore = Label(panel, "FinalScore", {0.5f, 1}, {0, -400}, {800, 90}, "", 54,
                                   engine::TextAnchor::MiddleCenter);
    auto* summary = panel->AddComponent<SetStatsSummary>();
    summary->m_amountSamurais = samurais->GetComponent<engine::Text>();
    summary->m_finalScore = finalScore->GetComponent<engine::Text>();
    summary->m_currentScore = &a.currentScore;
    p.gameOverLogics = menu->AddComponent<GameOverLogics>();
    // Buttons are measured from the panel's centre, the captions above from its top. Replay covers
    // -155 to -5 and the main menu button -365 to -215, which leaves 60 units between them against
    // mis-taps.
    GameObject* replay =
        MakeButton(panel, "ReplayButton", {0, -80}, "Replay", {0.75f, 0.2f, 0.15f, 1});
    GameObject* toMenu =
        MakeButton(panel, "MainMenuButton", {0, -290}, "Main menu", {0.25f, 0.25f, 0.32f, 1});
    replay->GetComponent<engine::Button>()->onClick.Add(p.gameOverLogics,
                                                        &GameOverLogics::ReloadGameLevel);
    toMenu->GetComponent<engine::Button>()->onClick.Add(p.gameOverLogics,
                                                        &GameOverLogics::GoToMainMenu);
    // Switched off after everything inside is built and bound. Hiding the root hides the panel,
    // the texts and the buttons in one step.
    menu->SetActive(false);
    p.gameOverMenu = menu;
}

}  // namespace

// Entry point for the level, run once for each load. The LevelParts it fills is just a local set
// of pointers for the builders and the wiring; the objects themselves belong to the scene.
void BuildGameLevel(engine::Engine& engine) {
    RegisterFlatSheet();
    // Components keep the addresses of its fields after this function returns, so it has to
    // outlive the level.
    LevelAssets& a = LevelAssets::Get();
    const auto& schedule = TimeScaleChanges::Game();
    if (!schedule.ok()) {
        // Logs every problem instead of stopping at the first, so a faulty schedule can be
        // corrected in one go.
        for (const auto& problem : schedule.problems) engine::Debug::LogError(problem);
        engine::Debug::LogError("The duel cannot start on this difficulty schedule");
        BuildCamera();
        return;
    }
    LevelParts p;
    p.wiring = Obj("Wiring");
    BuildCamera();
    // The turn controller starts before the samurai walks in, so a replay never walks at the
    // previous run's speed.
    GameObject* tc = Obj("TimeController");
    p.timeController = tc->AddComponent<TimeController>();
    p.timeController->m_onTimeScaleChanged = &a.timeScaleChanged;
    p.timeController->m_currentBlockProbability = &a.currentBlockProbability;
    p.timeController->m_ostEvent = Paths::Soundtrack;
    // The controller keeps this address after the function returns, so the schedule must live at
    // least as long as the level.
    p.timeController->m_timeScaleChanges = &schedule.asset;

    BuildScenery(p);
    BuildHud(p, a);
    // Set this late because the label comes from BuildHud, while the controller had to be created
    // before it.
    p.timeController->m_roundsText = engine.Find("RoundText")->GetComponent<engine::Text>();
    BuildActions(p, a);
    BuildSamurai(p, a);
    BuildWorldEffects(p);
    BuildScreens(p, a);
    // The service times the run from its ticket's issue, so it is asked for as the duel loads.
    p.wiring->AddComponent<RunTicketRequest>();

    p.prepareWhenClear = p.wiring->AddComponent<PrepareWhenClear>();
    // PrepareQTE is registered here and not called. The component also gets the samurai's
    // animator, the lives and the action objects, the state it needs to judge when the duel is
    // clear for the next prompt.
    p.prepareWhenClear->m_prepare.Add(p.samurai, &Samurai::PrepareQTE);
    p.prepareWhenClear->m_samuraiAnimator =
        p.samurai->gameObject().GetComponent<engine::Animator>();
    p.prepareWhenClear->m_lives = &a.livesLeft;
    for (Action* act : p.actions) p.prepareWhenClear->m_actions.push_back(&act->gameObject());
    // Comes last because it connects the parts to each other, and every builder has filled in its
    // share of p by now.
    WireTurn(p);
}

}  // namespace tsubaro
