/*
 * Builds the main menu in one pass: a camera, a still landscape with petals, and a canvas of
 * controls wired to the components that run them. Play, ConfigMenu and Exit share the "Menu"
 * object, and the buttons and sliders reach them through listeners. Build order matters: Play is
 * made before the controls that call it, KeepRoom runs before BuildRankingScreens, which looks its
 * slots up by name, and the how-to-play panel comes before the Play fields that point at it. Later
 * children of the canvas cover earlier ones, so the two fades come last.
 */
#include "scenes/menu/MainMenu.h"

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"
#include "framework/audio/EventPaths.h"
#include "frontend/AudioOnOff.h"
#include "frontend/ConfigMenu.h"
#include "frontend/Exit.h"
#include "frontend/MainMenuPetal.h"
#include "frontend/NinjaVideoPromo.h"
#include "frontend/Petals.h"
#include "frontend/Play.h"
#include "frontend/VibeOnOff.h"
#include "scenes/art/Canvas.h"
#include "scenes/art/GameArt.h"
#include "scenes/level/LevelKit.h"
#include "scenes/menu/CreditsScreen.h"
#include "scenes/menu/HowToPlayPanel.h"
#include "scenes/menu/MenuKit.h"
#include "scenes/menu/RankingScreens.h"
#include "scenes/menu/SeasonDialog.h"

namespace tsubaro {

using namespace Velmora::Tsubaro;
using namespace menu;
namespace Paths = Velmora_Utils::AudioManagement::EventPaths;
using engine::GameObject;
using engine::Vec2;

namespace {

// The height the land hangs from: the hills, the trees and the ninja take their y from it, so
// changing it moves them together, while the sun and the petals' spawner keep heights of their
// own.
constexpr float kGroundY = -0.4f;
// Draw order, lowest at the back: the sky at -100 lies behind everything, and the petals at 5 pass
// in front of the ninja at 0. The ground at -70 is drawn over the trees at -80, and the single
// tree at -60 over both.
enum Order {
    kSky = -100,
    kSun = -95,
    kHillsFar = -90,
    kHillsNear = -85,
    kTrees = -80,
    kGround = -70,
    kTree = -60,
    kNinja = 0,
    kPetals = 5
};

// The duel's world, standing still under the menu.
void BuildWorld() {
    GameObject* world = kit::Obj("Scenery");
    kit::Sprite(kit::Obj("Sky", world), kSheetScenery, "bg_sky", kSky);
    // Low over the far hills, which hide its lower half.
    kit::Sprite(kit::Obj("Sun", world, {0.8f, 1.5f, 0}), kSheetScenery, "bg_sun", kSun);
    struct Layer {
        const char* name;
        const char* sprite;
        float y;
        int order;
    };
    // With the ground at -0.4 the layers land at y 0.2, -0.1, -0.3 and -0.4: each nearer one sits
    // lower and is drawn over the one before it.
    for (Layer l : {Layer{"HillsFar", "bg_hills_far", kGroundY + 0.6f, kHillsFar},
                    Layer{"HillsNear", "bg_hills_near", kGroundY + 0.3f, kHillsNear},
                    Layer{"Trees", "bg_trees", kGroundY + 0.1f, kTrees},
                    Layer{"Ground", "bg_ground", kGroundY, kGround}}) {
        GameObject* o = kit::Obj(l.name, world, {1.3f, l.y, 0});
        kit::Sprite(o, kSheetScenery, l.sprite, l.order);
        // The order value doubles as the layer's identity: only the ground is stretched, to 2.6
        // times its height at unchanged width. Another layer given kGround would be stretched too.
        if (l.order == kGround) o->transform().SetLocalScale({1, 2.6f, 1});
    }
    GameObject* tree = kit::Obj("Tree", world, {-1.9f, kGroundY + 0.05f, 0});
    kit::Animated(tree, "tree", kit::Sprite(tree, kSheetScenery, "tree_idle", kTree),
                  {kSheetScenery});

    // Space brings the ninja in, for promotional footage.
    GameObject* ninja = kit::Obj("PromoNinja", nullptr, {2.1f, kGroundY, 0});
    kit::Sprite(ninja, kSheetNinja, "ninja_stand_0", kNinja)->flipX = true;
    ninja->SetActive(false);
    kit::Obj("Promo")->AddComponent<NinjaVideoPromo>()->m_ninja = ninja;

    GameObject* spawner = kit::Obj("Petals", nullptr, {0, 0.5f, 0});
    auto* petals = spawner->AddComponent<Petals>();
    petals->m_petalsAmount = 24;
    petals->m_widths = {5.4f, 9.5f};
    // A recipe, not a petal: this assignment creates nothing, and each call builds a new petal
    // under the parent it is given. The lambda captures nothing, so it stays valid after
    // BuildWorld returns.
    petals->m_petalTemplate = [](GameObject* parent) {
        GameObject* o = GameObject::Create("Petal", parent);
        auto* r = kit::Sprite(o, kSheetScenery, "petal_0", kPetals);
        r->color.a = 0;
        kit::Animated(o, "petal", r, {kSheetScenery});
        auto* p = o->AddComponent<MainMenuPetal>();
        p->m_minMaxVelocity = {-0.9f, -0.35f};
        p->m_minMaxScale = {0.7f, 1.5f};
        p->m_resetHighRange = {-5.6f, -4.4f};
        p->m_respawnHigh = 5.6f;
        return o;
    };
}

// Only the round backing asks for presses; the two icons keep Picture's default of no raycast.
// They share one spot, and the caller fetches them by the names "On" and "Off", so those names
// must stay.
GameObject* Switch(GameObject* canvas, const char* name, Vec2 at, const char* on, const char* off) {
    GameObject* o = Picture(canvas, name, {0.5f, 0.5f}, at, {170, 170}, MenuSprite("button_round"),
                            engine::Color::white(), true);
    Picture(o, "On", {0.5f, 0.5f}, {0, 4}, {136, 136}, MenuSprite(on));
    Picture(o, "Off", {0.5f, 0.5f}, {0, 4}, {136, 136}, MenuSprite(off));
    return o;
}

// Returns the slider and hands back the shuriken through `handle`, overwriting what was there. The
// other names are built from `name`: "MusicSlider" also gives "MusicSliderHandle" and
// "MusicSliderCaption". The shuriken hangs on the canvas beside the track; what the slider itself
// moves is the knob.
engine::Slider* VolumeRow(GameObject* canvas, const char* name, const char* caption, float y,
                          GameObject*& handle) {
    handle = Picture(canvas, std::string(name) + "Handle", {0.5f, 0.5f}, {-380, y}, {120, 120},
                     InterfaceSprite("shuriken"));
    Label(canvas, std::string(name) + "Caption", {0.5f, 0.5f}, {60, y + 62}, {560, 60}, caption, 44,
          {1, 1, 1, 0.85f}, true);
    GameObject* track = Picture(canvas, name, {0.5f, 0.5f}, {60, y}, {560, 48},
                                MenuSprite("slider_track"), engine::Color::white(), true);
    GameObject* fill = Picture(track, "Fill", {0, 0}, {0, 0}, {0, 0}, MenuSprite("slider_fill"));
    kit::Stretch(fill);
    GameObject* knob = Picture(track, "Knob", {0, 0}, {0, 0}, {88, 40}, MenuSprite("slider_knob"));
    auto* slider = track->AddComponent<engine::Slider>();
    slider->fillRect = engine::UIRect::Of(*fill);
    slider->handleRect = engine::UIRect::Of(*knob);
    // The authored volume of the audio project.
    slider->SetValueWithoutNotify(1);
    return slider;
}

// Empty boxes where the online screens put their controls.
void KeepRoom(GameObject* canvas) {
    struct Slot {
        const char* name;
        Vec2 anchor, at, size;
    };
    for (Slot s : {Slot{"RankingSlot", {0.5f, 0.5f}, {0, -130}, {600, 150}},
                   Slot{"PlayerTagSlot", {0, 1}, {260, -100}, {440, 110}},
                   Slot{"CreditsTapTarget", {0.5f, 0}, {0, 70}, {700, 100}}}) {
        GameObject* o = kit::Obj(s.name, canvas);
        kit::Box(o, s.anchor, s.at, s.size);
        o->SetActive(false);
    }
}

}  // namespace

void BuildMainMenu(engine::Engine& engine) {
    GameObject* cam = engine.CreateObject("Main Camera");
    cam->transform().SetLocalPosition({0, 0, -10});
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->orthographicSize = 5;
    camera->backgroundColor = art::Hex(0x2c2a5a);
    BuildWorld();

    GameObject* canvas = engine.CreateObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    Picture(canvas, "Emblem", {0.5f, 0.5f}, {0, 610}, {420, 420}, MenuSprite("title_emblem"));
    Picture(canvas, "Banner", {0.5f, 0.5f}, {0, 345}, {900, 200}, MenuSprite("title_banner"));
    Label(canvas, "Title", {0.5f, 0.5f}, {0, 350}, {880, 190}, "TSUBARO", 140, art::Hex(0xf6ead2),
          true);

    GameObject* menu = kit::Obj("Menu", canvas);
    auto* play = menu->AddComponent<Play>();
    play->m_rainEvent = Paths::Rain;
    play->m_ostEvent = Paths::Soundtrack;
    play->m_confirmEvent = Paths::Confirm;
    GameObject* playButton = Pressable(canvas, "PlayButton", {0.5f, 0.5f}, {0, 90}, {600, 180},
                                       MenuSprite("button_red"), "Play", 92);
    auto* playClick = playButton->GetComponent<engine::Button>();
    playClick->onClick.Add(play, &Play::TryGoToGameLevel);
    playClick->onClick.Add(play, &Play::PlaySoundConfirm);
    // The slots must exist before BuildRankingScreens runs: it finds "RankingSlot" and
    // "PlayerTagSlot" on the canvas by name, puts its buttons inside and switches the slots on.
    // Renaming one here means renaming it there.
    KeepRoom(canvas);

    // A dark board behind the settings, so they read over the ground.
    Picture(canvas, "SettingsBoard", {0.5f, 0.5f}, {0, -560}, {1000, 600}, nullptr,
            art::Hex(0x1d1b3a, 0.72f));
    GameObject* audio =
        Switch(canvas, "AudioSwitch", {-300, -360}, "icon_audio_on", "icon_audio_off");
    auto* audioSwitch = audio->AddComponent<AudioOnOff>();
    audioSwitch->m_audioOn = audio->FindChild("On");
    audioSwitch->m_audioOff = audio->FindChild("Off");
    audioSwitch->m_ostEvent = Paths::Soundtrack;
    audioSwitch->m_rainEvent = Paths::Rain;
    audioSwitch->m_events.Add(audioSwitch, &AudioOnOff::Change);
    audioSwitch->m_events.Add(play, &Play::PlaySoundConfirm);
    GameObject* vibe = Switch(canvas, "VibeSwitch", {0, -360}, "icon_vibe_on", "icon_vibe_off");
    auto* vibeSwitch = vibe->AddComponent<VibeOnOff>();
    vibeSwitch->m_vibeOn = vibe->FindChild("On");
    vibeSwitch->m_vibeOff = vibe->FindChild("Off");
    vibeSwitch->m_events.Add(vibeSwitch, &VibeOnOff::Change);
    vibeSwitch->m_events.Add(play, &Play::PlaySoundConfirm);
    // The lesson again, however it was turned off.
    GameObject* howToPlay = Pressable(canvas, "HowToPlayButton", {0.5f, 0.5f}, {300, -360},
                                      {170, 170}, MenuSprite("button_round"), "");
    Picture(howToPlay, "Icon", {0.5f, 0.5f}, {0, 4}, {136, 136}, MenuSprite("icon_how_to_play"));
    auto* howToPlayClick = howToPlay->GetComponent<engine::Button>();
    howToPlayClick->onClick.Add(play, &Play::PlaySoundConfirm);
    // The panel reaches `play` only further down, which is early enough: this listener runs on a
    // press, not while the menu is being built.
    howToPlayClick->onClick.Add(play, &Play::ShowHowToPlay);

    auto* config = menu->AddComponent<ConfigMenu>();
    // Each call fills two fields, the slider and its handle. VolumeRow sets the value to 1 without
    // notifying, and the listeners are added only afterwards, so that first value calls neither
    // volume setter.
    config->m_sliderOST = VolumeRow(canvas, "MusicSlider", "Music", -560, config->m_handleOST);
    config->m_sliderFX = VolumeRow(canvas, "EffectsSlider", "Effects", -740, config->m_handleFX);
    config->m_sliderOST->onValueChanged.Add(config, &ConfigMenu::SetVolumeOST);
    config->m_sliderFX->onValueChanged.Add(config, &ConfigMenu::SetVolumeFX);

    GameObject* exitButton = Pressable(canvas, "ExitButton", {1, 1}, {-110, -110}, {150, 150},
                                       MenuSprite("button_round"), "");
    Picture(exitButton, "Icon", {0.5f, 0.5f}, {0, 4}, {120, 120}, MenuSprite("icon_exit"));
    auto* exit = menu->AddComponent<Exit>();
    auto* exitClick = exitButton->GetComponent<engine::Button>();
    exitClick->onClick.Add(play, &Play::PlaySoundConfirm);
    exitClick->onClick.Add(exit, &Exit::ExitApplication);
    BuildRankingScreens(canvas, play);

    BuildSeasonDialog(canvas);
    BuildCreditsScreen(canvas);
    GameObject* panel = BuildHowToPlayPanel(canvas, play);
    // The link runs both ways: the panel was built with `play` to start the duel, and `play` now
    // gets the panel it shows, listed with the Play button among the objects to deactivate.
    play->m_howToPlayPanel = panel;
    play->m_objectsToDeactivate = {playButton, panel};
    play->m_fadeToBlack = Fade(canvas, "FadeToBlack");
    exit->m_fadeImage = Fade(canvas, "ExitFade");
}

}  // namespace tsubaro
