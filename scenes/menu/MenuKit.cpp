/*
 * Builds the UI pieces that the splash and the menu's dialogs are put together from. Each builder
 * creates an object under the given parent, lays out its box and adds the image or text; Pressable
 * starts from Picture and puts a Label inside it. The sprite lookups pass on what the menu and
 * interface sheets find under a name.
 */
#include "scenes/menu/MenuKit.h"

#include "engine/render/SpriteSheets.h"
#include "engine/ui/Button.h"
#include "scenes/art/GameArt.h"
#include "scenes/level/LevelKit.h"

namespace tsubaro::menu {

using engine::GameObject;

const engine::Sprite* MenuSprite(const std::string& name) {
    return engine::SpriteSheets::Find(Velmora::Tsubaro::kSheetMenu, name);
}
const engine::Sprite* InterfaceSprite(const std::string& name) {
    return engine::SpriteSheets::Find(Velmora::Tsubaro::kSheetInterface, name);
}

GameObject* Picture(GameObject* parent, const std::string& name, engine::Vec2 anchor,
                    engine::Vec2 position, engine::Vec2 size, const engine::Sprite* sprite,
                    engine::Color color, bool raycast) {
    GameObject* o = kit::Obj(name, parent);
    kit::Box(o, anchor, position, size);
    kit::ImageOf(o, color, sprite, raycast);
    return o;
}

GameObject* Label(GameObject* parent, const std::string& name, engine::Vec2 anchor,
                  engine::Vec2 position, engine::Vec2 size, const std::string& text, float fontSize,
                  engine::Color color, bool bold) {
    GameObject* o = kit::Obj(name, parent);
    kit::Box(o, anchor, position, size);
    kit::TextOf(o, text, fontSize, engine::TextAnchor::MiddleCenter, color)->bold = bold;
    return o;
}

// The picture is made with raycast on so that it can take presses. The label box is 40 units
// narrower and 20 lower than the button: 600 x 150 leaves 560 x 130. An empty text makes no
// "Label" child.
GameObject* Pressable(GameObject* parent, const std::string& name, engine::Vec2 anchor,
                      engine::Vec2 position, engine::Vec2 size, const engine::Sprite* sprite,
                      const std::string& text, float fontSize) {
    GameObject* o =
        Picture(parent, name, anchor, position, size, sprite, engine::Color::white(), true);
    o->AddComponent<engine::Button>();
    if (!text.empty())
        Label(o, "Label", {0.5f, 0.5f}, {0, 6}, {size.x - 40, size.y - 20}, text, fontSize,
              engine::Color::white(), true);
    return o;
}

// Alpha alone is not enough to show it: the caller must also activate the object.
engine::Image* Fade(GameObject* parent, const std::string& name) {
    GameObject* o = kit::Obj(name, parent);
    kit::Stretch(o);
    engine::Image* image = kit::ImageOf(o, {0, 0, 0, 0}, nullptr, true);
    o->SetActive(false);
    return image;
}

}  // namespace tsubaro::menu
