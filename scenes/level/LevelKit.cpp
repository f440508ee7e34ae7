/*
 * Turns short calls from the scene builders into engine objects and components. A typical builder
 * puts a component on the object it is given, sets it up and hands back a plain pointer, so the
 * caller can adjust it further. Still sprites are found by name at build time, while animated ones
 * are found through a callback that the animator holds. The one piece of state kept here is the
 * cache of animator controllers, shared by every animator built from the same name. Event wiring
 * becomes listener responses in the order given.
 */
#include "scenes/level/LevelKit.h"

#include <map>

#include "engine/anim/AnimatorController.h"
#include "engine/core/DataFolders.h"
#include "engine/render/SpriteSheets.h"

namespace tsubaro::kit {

engine::GameObject* Obj(const std::string& name, engine::GameObject* parent,
                        engine::Vec3 localPosition) {
    engine::GameObject* o = engine::Engine::Current().CreateObject(name, parent);
    o->transform().SetLocalPosition(localPosition);
    return o;
}

engine::SpriteRenderer* Sprite(engine::GameObject* o, const std::string& sheet,
                               const std::string& sprite, int order) {
    auto* r = o->AddComponent<engine::SpriteRenderer>();
    r->sprite = engine::SpriteSheets::Find(sheet, sprite);
    r->sortingOrder = order;
    return r;
}

std::shared_ptr<const engine::AnimatorController> Controller(const std::string& name) {
    static std::map<std::string, std::shared_ptr<const engine::AnimatorController>> cache;
    // Indexing the map creates an empty slot for a new name, and the reference lets the load below
    // fill it in place. If a load gives a null pointer, the slot stays empty and the next call for
    // that name tries again.
    auto& slot = cache[name];
    if (!slot) slot = engine::AnimatorController::Load(engine::DataPath("anim/" + name + ".json"));
    return slot;
}

namespace {
// The first sheet in the list that has the name wins, so the order matters when two sheets share a
// sprite name. A sheet that does not load is skipped, and a name found nowhere gives null.
const engine::Sprite* FindIn(const std::vector<std::string>& sheets, const std::string& name) {
    for (const auto& s : sheets)
        if (const engine::SpriteSheet* sheet = engine::SpriteSheets::Load(s))
            if (const engine::Sprite* sp = sheet->Find(name)) return sp;
    return nullptr;
}
}  // namespace

namespace {
// An animator whose sprite frames are looked up by name in the sheets and handed to `show`.
template <class Shows>
engine::Animator* AnimatedInto(engine::GameObject* o, const std::string& controller, Shows* shows,
                               std::vector<std::string> sheets) {
    // Shows can be any type with a `sprite` pointer, which is how sprite renderers and UI images
    // share this code. With a null `shows` the animator still gets its controller, but no sprite
    // lookup is bound.
    auto* a = o->AddComponent<engine::Animator>();
    a->SetController(Controller(controller));
    if (shows)
        a->BindSpriteLookup<engine::Sprite>(
            [sheets = std::move(sheets)](const std::string& name) { return FindIn(sheets, name); },
            [shows](const engine::Sprite* s) {
                // Written only on a change, so a frame that repeats the same sprite leaves the
                // target untouched.
                if (shows->sprite != s) shows->sprite = s;
            },
            shows);
    return a;
}
}  // namespace

engine::Animator* Animated(engine::GameObject* o, const std::string& controller,
                           engine::SpriteRenderer* renderer, std::vector<std::string> sheets) {
    return AnimatedInto(o, controller, renderer, std::move(sheets));
}

engine::Animator* AnimatedImage(engine::GameObject* o, const std::string& controller,
                                engine::Image* image, std::vector<std::string> sheets) {
    return AnimatedInto(o, controller, image, std::move(sheets));
}

engine::UIRect* Box(engine::GameObject* o, engine::Vec2 anchor, engine::Vec2 position,
                    engine::Vec2 size) {
    // An object that already has a rect keeps it and is only laid out anew, so this can be called
    // on the same object again.
    engine::UIRect* r = engine::UIRect::Of(*o);
    if (!r) r = o->AddComponent<engine::UIRect>();
    r->SetAnchor(anchor);
    r->SetPivot({0.5f, 0.5f});
    r->SetSizeDelta(size);
    r->SetAnchoredPosition(position);
    return r;
}

engine::UIRect* Stretch(engine::GameObject* o) {
    engine::UIRect* r = engine::UIRect::Of(*o);
    if (!r) r = o->AddComponent<engine::UIRect>();
    r->SetAnchors({0, 0}, {1, 1});
    r->SetPivot({0.5f, 0.5f});
    // The anchors sit on the parent's corners, so a size delta of zero means exactly the parent's
    // size, and the box follows when the parent is resized.
    r->SetSizeDelta({0, 0});
    r->SetAnchoredPosition({0, 0});
    return r;
}

engine::Image* ImageOf(engine::GameObject* o, engine::Color color, const engine::Sprite* sprite,
                       bool raycast) {
    auto* i = o->AddComponent<engine::Image>();
    i->color = color;
    i->sprite = sprite;
    i->raycastTarget = raycast;
    return i;
}

engine::Text* TextOf(engine::GameObject* o, const std::string& text, float size,
                     engine::TextAnchor align, engine::Color color) {
    auto* t = o->AddComponent<engine::Text>();
    t->SetText(text);
    t->fontSize = size;
    t->alignment = align;
    t->color = color;
    t->raycastTarget = false;
    return t;
}

Velmora_Utils::GameEvent::GameEventListener* Listen(engine::GameObject* host,
                                                    Velmora_Utils::GameEvent::GameEvent& event,
                                                    std::vector<Call> calls) {
    auto* l = host->AddComponent<Velmora_Utils::GameEvent::GameEventListener>();
    l->Event = &event;
    for (Call& c : calls) {
        // Copied out because `c` refers into the local list, which is gone by the time the event
        // is raised. The active check therefore runs at each raise, not once at wiring.
        engine::Component* target = c.target;
        if (c.whileActive)
            l->Response.Add(target, [target, fn = std::move(c.fn)] {
                if (target->isActiveAndEnabled()) fn();
            });
        else
            l->Response.Add(target, std::move(c.fn));
    }
    return l;
}

}  // namespace tsubaro::kit
