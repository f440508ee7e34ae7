#pragma once
#include <string>

#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace tsubaro::menu {

// UI pieces of the splash and the menu, in canvas units of the 1080 x 1920 portrait.
const engine::Sprite* MenuSprite(const std::string& name);
const engine::Sprite* InterfaceSprite(const std::string& name);

engine::GameObject* Picture(engine::GameObject* parent, const std::string& name,
                            engine::Vec2 anchor, engine::Vec2 position, engine::Vec2 size,
                            const engine::Sprite* sprite,
                            engine::Color color = engine::Color::white(), bool raycast = false);
engine::GameObject* Label(engine::GameObject* parent, const std::string& name, engine::Vec2 anchor,
                          engine::Vec2 position, engine::Vec2 size, const std::string& text,
                          float fontSize, engine::Color color = engine::Color::white(),
                          bool bold = false);
// A pressable picture with a centred label (named "Label") and a Button.
engine::GameObject* Pressable(engine::GameObject* parent, const std::string& name,
                              engine::Vec2 anchor, engine::Vec2 position, engine::Vec2 size,
                              const engine::Sprite* sprite, const std::string& text,
                              float fontSize = 72);
// A full-screen flat image, inactive and clear until faded in.
engine::Image* Fade(engine::GameObject* parent, const std::string& name);

}  // namespace tsubaro::menu
