#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"

namespace engine {

// A named picture: an area of a texture, sized in world units through its pixels per unit,
// placed around its pivot. A sprite without a texture is a flat rectangle of its size, drawn
// in the renderer's colour.
struct Sprite {
    std::string name;
    std::shared_ptr<const Texture> texture;
    Rect textureRect;  // in texture pixels, origin at the top-left
    float pixelsPerUnit = 100;
    Vec2 pivot{0.5f, 0.5f};  // normalised, from the bottom-left corner
    Vec2 size;               // world units

    // The sprite's area in its own space, relative to the pivot, in world units.
    Rect LocalRect() const { return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y}; }
};

// The sprites of one sheet, in the order they were added. Addresses stay valid as long as
// the sheet lives.
class SpriteSheet {
public:
    explicit SpriteSheet(std::string name) : m_name(std::move(name)) {}
    SpriteSheet(const SpriteSheet&) = delete;
    SpriteSheet& operator=(const SpriteSheet&) = delete;

    // An area of a texture; its world size is the area's pixels divided by pixelsPerUnit.
    Sprite& Add(std::string spriteName, std::shared_ptr<const Texture> texture, Rect area,
                float pixelsPerUnit, Vec2 pivot = {0.5f, 0.5f});
    // The whole texture.
    Sprite& Add(std::string spriteName, std::shared_ptr<const Texture> texture, float pixelsPerUnit,
                Vec2 pivot = {0.5f, 0.5f});
    // A flat rectangle of a size in world units.
    Sprite& AddFlat(std::string spriteName, Vec2 size, Vec2 pivot = {0.5f, 0.5f});

    const std::string& name() const { return m_name; }
    const std::vector<const Sprite*>& sprites() const { return m_list; }
    const Sprite* Find(std::string_view spriteName) const;  // the first of that name

private:
    Sprite& Push(std::unique_ptr<Sprite> s);
    std::string m_name;
    std::vector<std::unique_ptr<Sprite>> m_owned;
    std::vector<const Sprite*> m_list;
};

}  // namespace engine
