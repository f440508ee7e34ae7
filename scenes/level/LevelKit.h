#pragma once
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "framework/events/GameEventListener.h"

namespace tsubaro::kit {

// Small builders for scene data: objects, sprites, animators and UI boxes.
engine::GameObject* Obj(const std::string& name, engine::GameObject* parent = nullptr,
                        engine::Vec3 localPosition = {});

// A sprite renderer showing sheet/sprite.
engine::SpriteRenderer* Sprite(engine::GameObject* o, const std::string& sheet,
                               const std::string& sprite, int order);

// The animator controller of an asset file under assets/anim, loaded once per run.
std::shared_ptr<const engine::AnimatorController> Controller(const std::string& name);

// An animator whose frames pick sprites by name from the given sheets, in order.
engine::Animator* Animated(engine::GameObject* o, const std::string& controller,
                           engine::SpriteRenderer* renderer, std::vector<std::string> sheets);
// The same for a UI image.
engine::Animator* AnimatedImage(engine::GameObject* o, const std::string& controller,
                                engine::Image* image, std::vector<std::string> sheets);

// A UI box under a parent: anchored at `anchor` (0..1 of the parent box), centred pivot.
engine::UIRect* Box(engine::GameObject* o, engine::Vec2 anchor, engine::Vec2 position,
                    engine::Vec2 size);
// A box that stretches over its whole parent.
engine::UIRect* Stretch(engine::GameObject* o);
engine::Image* ImageOf(engine::GameObject* o, engine::Color color, const engine::Sprite* sprite,
                       bool raycast = false);
engine::Text* TextOf(engine::GameObject* o, const std::string& text, float size,
                     engine::TextAnchor align, engine::Color color = engine::Color::white());

// A call of the scene's wiring: a method of a component, skipped once the component is gone,
// and, for calls marked `whileActive`, whenever the component is not active and enabled
// (as a listener on that object would be silent).
struct Call {
    engine::Component* target;
    std::function<void()> fn;
    bool whileActive = false;
};
template <class T>
Call On(T* target, void (T::*method)()) {
    return {target, [target, method] { (target->*method)(); }, false};
}
template <class T>
Call OnIfActive(T* target, void (T::*method)()) {
    return {target, [target, method] { (target->*method)(); }, true};
}

// One listener for an event whose responses run in the order given.
Velmora_Utils::GameEvent::GameEventListener* Listen(engine::GameObject* host,
                                                    Velmora_Utils::GameEvent::GameEvent& event,
                                                    std::vector<Call> calls);

}  // namespace tsubaro::kit
