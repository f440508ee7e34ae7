/*
 * Builds a sheet's sprites and looks them up by name. Each adding method fills a heap-allocated
 * sprite and hands it to Push, which stores it for ownership and lookup.
 */
#include "engine/render/Sprite.h"

namespace engine {

Sprite& SpriteSheet::Push(std::unique_ptr<Sprite> s) {
    // The raw pointer is taken first, since the move below leaves s null.
    m_list.push_back(s.get());
    m_owned.push_back(std::move(s));
    return *m_owned.back();
}

Sprite& SpriteSheet::Add(std::string spriteName, std::shared_ptr<const Texture> texture, Rect area,
                         float pixelsPerUnit, Vec2 pivot) {
    auto s = std::make_unique<Sprite>();
    s->name = std::move(spriteName);
    s->texture = std::move(texture);
    s->textureRect = area;
    // Zero, negative or NaN falls back to 100, so a 50 by 200 area becomes 0.5 by 2 units.
    s->pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
    s->pivot = pivot;
    s->size = {area.width / s->pixelsPerUnit, area.height / s->pixelsPerUnit};
    return Push(std::move(s));
}

Sprite& SpriteSheet::Add(std::string spriteName, std::shared_ptr<const Texture> texture,
                         float pixelsPerUnit, Vec2 pivot) {
    // Measured before texture is moved from; a null texture gives an empty area.
    Rect area{0, 0, texture ? static_cast<float>(texture->width()) : 0,
              texture ? static_cast<float>(texture->height()) : 0};
    return Add(std::move(spriteName), std::move(texture), area, pixelsPerUnit, pivot);
}

Sprite& SpriteSheet::AddFlat(std::string spriteName, Vec2 size, Vec2 pivot) {
    auto s = std::make_unique<Sprite>();
    s->name = std::move(spriteName);
    s->pivot = pivot;
    s->size = size;
    return Push(std::move(s));
}

const Sprite* SpriteSheet::Find(std::string_view spriteName) const {
    for (const Sprite* s : m_list)
        if (s->name == spriteName) return s;
    return nullptr;
}

}  // namespace engine
