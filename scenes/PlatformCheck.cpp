/*
 * Paints a small sprite sheet in code and builds a scene from it, so the check needs no image
 * files. BuildPlatformCheck registers the sheet first, because each sprite is then looked up in it
 * by name. After that it lays out the world objects and the canvas. Three small components keep
 * the scene moving: one follows the touch, one turns the striped square, and one answers the
 * button through the image and label it is given while the scene is built.
 */
#include "scenes/PlatformCheck.h"

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/SpriteSheets.h"
#include "engine/render/TrailRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace scenes {

namespace {

// The key under which the sheet is registered and searched; both sides must use the same one.
constexpr const char* kSheet = "platform check";

void FillSheet(SpriteSheet& sheet) {
    sheet.AddFlat("square", {1, 1});
    sheet.AddFlat("bar", {5, 0.4f});
    auto disc = Texture::Generate(64, 64, [](int x, int y) {
        // 31.5 is the middle of pixels 0 to 63. Opacity falls from 1 at distance 30 to 0 at 32,
        // which softens the rim: pixel (62, 31) lies about 30.5 away and gets about 0.75.
        float dx = static_cast<float>(x) - 31.5f, dy = static_cast<float>(y) - 31.5f;
        float d = std::sqrt(dx * dx + dy * dy);
        return Color{1, 1, 1, d < 30 ? 1.0f : d < 32 ? (32 - d) / 2 : 0.0f};
    });
    sheet.Add("disc", disc, 64);
    // An arrow pointing right, so turns and flips can be told apart.
    auto arrow = Texture::Generate(64, 32, [](int x, int y) {
        bool shaft = x < 40 && y >= 12 && y < 20;
        // The head narrows towards the tip: at x = 40 it reaches 23 * 16 / 24 = 15 rows either
        // side of row 16, at x = 63 none. The product must come before the division, as 16 / 24
        // alone is 0 in integers.
        bool head = x >= 40 && std::abs(y - 16) <= (63 - x) * 16 / 24;
        return shaft || head ? Color{1, 1, 1, 1} : Color::clear();
    });
    sheet.Add("arrow", arrow, 32);
    auto stripes = Texture::Generate(64, 64, [](int x, int y) {
        // Diagonal bands, 8 pixels wide along a row: x + y from 0 to 7 gives blue, 8 to 15 yellow,
        // 16 to 23 blue again.
        return ((x + y) / 8) % 2 ? Color{1, 0.85f, 0.2f, 1} : Color{0.2f, 0.3f, 0.9f, 1};
    });
    sheet.Add("stripes", stripes, 32);
}

const Sprite* Find(const char* name) {
    return SpriteSheets::Find(kSheet, name);
}

// Returns the renderer so that callers can go on to set a flip, a mask or further components. From
// here on a plain "Sprite" in this namespace means this function; the type needs its engine::
// prefix.
SpriteRenderer* Sprite(Engine& e, const char* name, const char* sprite, Vec3 at, Color c,
                       int order = 0, float degrees = 0) {
    auto* o = e.CreateObject(name);
    o->transform().SetLocalPosition(at);
    o->transform().SetLocalEulerAngles({0, 0, degrees});
    auto* r = o->AddComponent<SpriteRenderer>();
    r->sprite = Find(sprite);
    r->color = c;
    r->sortingOrder = order;
    return r;
}

UIRect& Box(UIRect& r, Vec2 anchor, Vec2 size, Vec2 at) {
    r.SetAnchor(anchor);
    r.SetSizeDelta(size);
    r.SetAnchoredPosition(at);
    return r;
}

}  // namespace

void FollowFinger::Update() {
    // With no finger down the marker stays where it was last put.
    if (Input::touchCount() == 0) return;
    Camera* camera = Camera::main();
    if (!camera) return;
    Vec3 p = camera->ScreenToWorldPoint(
        {Input::GetTouch(0).position.x, Input::GetTouch(0).position.y, 0});
    // Keeps the marker at depth 0 whatever depth the camera returns. The world point is set as a
    // local position, which is right only while the object has no parent that moves, turns or
    // scales it.
    transform().SetLocalPosition({p.x, p.y, 0});
}

void Spin::Update() {
    // Scaled by the frame time, so the speed does not depend on the frame rate: 30 degrees a
    // second over a 0.02 s frame is 0.6 degrees.
    transform().TurnBy(degreesPerSecond * Time::deltaTime());
}

void ClickColours::Clicked() {
    static const Color kColours[] = {{0.85f, 0.2f, 0.25f, 1},
                                     {0.2f, 0.7f, 0.3f, 1},
                                     {0.25f, 0.4f, 0.9f, 1},
                                     {0.9f, 0.7f, 0.15f, 1}};
    // Counted before the colour is picked: the button starts in the colour of entry 0, so the
    // first click moves to entry 1, green, and the fourth returns to red.
    ++clicks;
    if (image) image->color = kColours[clicks % 4];
    if (label) label->SetText("Clicked <b>" + std::to_string(clicks) + "</b>");
}

void BuildPlatformCheck(Engine& e) {
    SpriteSheets::Register(kSheet, FillSheet);
    Engine::BuildScope build(e);

    auto* camera = e.CreateObject("Main Camera")->AddComponent<Camera>();
    camera->backgroundColor = {0.12f, 0.14f, 0.2f, 1};

    // The world: 10 units of height, about 5.6 of width.
    Sprite(e, "ground", "bar", {0, -3.2f, 0}, {0.45f, 0.3f, 0.2f, 1}, -1);
    Sprite(e, "red", "square", {-1.6f, -1.6f, 0}, Color::red(), 0, 20);
    // Overlaps the red square one order higher and partly transparent, so both sorting and
    // blending can be seen.
    Sprite(e, "green", "square", {-1.1f, -1.9f, 0}, {0.2f, 0.8f, 0.3f, 0.8f}, 1);
    Sprite(e, "arrow", "arrow", {0.9f, -1.3f, 0}, {1, 1, 1, 1}, 0);
    Sprite(e, "arrow flipped", "arrow", {0.9f, -2.3f, 0}, {1, 0.6f, 0.2f, 1}, 0)->flipX = true;
    Sprite(e, "arrow turned", "arrow", {2.0f, -1.8f, 0}, {0.5f, 0.8f, 1, 1}, 0, 90);

    // A striped square turning behind a round window.
    auto* window = e.CreateObject("mask");
    window->transform().SetLocalPosition({0, 0.6f, 0});
    window->AddComponent<SpriteMask>()->sprite = Find("disc");
    window->transform().SetLocalScale({1.5f, 1.5f, 1});
    // Shares the window's centre, so the square turns in place behind it.
    auto* striped = Sprite(e, "masked stripes", "stripes", {0, 0.6f, 0}, Color::white(), 2);
    striped->maskInteraction = MaskInteraction::VisibleInsideMask;
    striped->gameObject().AddComponent<Spin>()->degreesPerSecond = 30;

    auto* finger = Sprite(e, "finger", "disc", {0, -0.5f, 0}, {1, 0.9f, 0.3f, 0.9f}, 5);
    finger->gameObject().transform().SetLocalScale({0.6f, 0.6f, 1});
    finger->gameObject().AddComponent<FollowFinger>();
    auto* trail = finger->gameObject().AddComponent<TrailRenderer>();
    trail->width = 0.25f;
    trail->headColor = {1, 0.9f, 0.3f, 0.8f};
    trail->tailColor = {1, 0.3f, 0.1f, 0};
    // One below the marker's 5 and above the other sprites, whose highest order is 2: the trail
    // passes over them but under the marker.
    trail->sortingOrder = 4;

    // The UI, on the portrait canvas.
    auto* canvas = e.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();

    auto* title = e.CreateObject("title", canvas)->AddComponent<Text>();
    Box(title->rect(), {0.5f, 1}, {1000, 300}, {0, -200});
    title->alignment = TextAnchor::UpperCenter;
    title->fontSize = 64;
    title->SetText(
        "<b>Tsubaro</b> window check\n<color=red>red</color> <color=#33dd55>green</color> "
        "<color=#4d88ff>blue</color> <i>italic</i> <size=90>big</size>");

    auto* button = e.CreateObject("button", canvas);
    auto* face = button->AddComponent<Image>();
    Box(face->rect(), {0.5f, 0}, {560, 160}, {0, 260});
    face->color = {0.85f, 0.2f, 0.25f, 1};
    auto* clicks = button->AddComponent<ClickColours>();
    auto* label = e.CreateObject("label", button)->AddComponent<Text>();
    Box(label->rect(), {0.5f, 0.5f}, {540, 120}, {});
    label->alignment = TextAnchor::MiddleCenter;
    label->fontSize = 56;
    // The label lies over most of the button's face, so it leaves touches to the face.
    label->raycastTarget = false;
    label->SetText("Click me");
    clicks->image = face;
    clicks->label = label;
    button->AddComponent<Button>()->onClick.Add(clicks, &ClickColours::Clicked);
}

}  // namespace scenes
