#pragma once
#include "engine/render/Sprite.h"

namespace Velmora::Tsubaro::art {

// Copies every sprite of `from` into `to` under the same name, area, scale and pivot, on a
// texture whose strongly red pixels (the armour) are turned to `hueDeg`, keeping their
// saturation and brightness. Skin, gold and ink are left as they are.
void RecolourArmour(const engine::SpriteSheet& from, engine::SpriteSheet& to, float hueDeg);

}  // namespace Velmora::Tsubaro::art
