#pragma once
#include "engine/render/Sprite.h"
#include "engine/render/WorldRenderer.h"

namespace engine {

// Draws a sprite at its object's transform. The colour is kept as set (channels may leave
// 0..1, as tweens and colour ramps leave them) and clamped only when drawn.
class SpriteRenderer : public WorldRenderer {
public:
    const Sprite* sprite = nullptr;
    Color color = Color::white();
    bool flipX = false, flipY = false;  // mirrored about the pivot
    MaskInteraction maskInteraction = MaskInteraction::None;

    bool WorldBounds(Rect& out) const override;

protected:
    void Draw(RenderContext& ctx) override;

private:
    // The last box, kept while neither the transform nor the sprite's area changes.
    mutable std::uint64_t m_boxVersion = 0;
    mutable const Sprite* m_boxSprite = nullptr;
    mutable Rect m_boxLocal{}, m_box{};
};

}  // namespace engine
