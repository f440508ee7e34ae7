#pragma once
#include <memory>

#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/UIGraphic.h"

namespace engine {

// Fills its box with a sprite, else a texture (a downloaded picture), else its flat colour;
// either picture is tinted by the colour. A downloaded picture may ask to keep its aspect.
class Image : public UIGraphic {
public:
    const Sprite* sprite = nullptr;
    std::shared_ptr<const Texture> texture;
    // A texture keeps its own proportions, centred in the box, instead of filling it.
    bool preserveAspect = false;
};

}  // namespace engine
