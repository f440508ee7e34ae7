#include "engine/render/SpriteRenderer.h"

#include <cstring>

#include "engine/core/GameObject.h"

namespace engine {

bool SpriteRenderer::WorldBounds(Rect& out) const {
    if (!sprite) return false;
    const std::uint64_t version = transform().worldVersion();
    // A sprite's area is fixed once made, so the same sprite under an unmoved transform keeps
    // its box without being looked at.
    if (version != m_boxVersion || sprite != m_boxSprite) {
        const Rect local = sprite->LocalRect();
        const bool moved = version != m_boxVersion;
        m_boxVersion = version;
        m_boxSprite = sprite;
        if (moved || std::memcmp(&local, &m_boxLocal, sizeof(Rect)) != 0) {
            const Rect box = WorldBox(transform(), local);
            m_box = box;
            m_boxLocal = local;
            out = box;  // from the registers, not read back from the cache
            return true;
        }
    }
    out = m_box;
    return true;
}

void SpriteRenderer::Draw(RenderContext& ctx) {
    if (!sprite) return;
    SpriteDraw d;
    d.source = &gameObject();
    d.sprite = sprite;
    d.quad = MakeQuad(ScreenFrame::Of(transform(), ctx.map), sprite->LocalRect());
    FlipAboutPivot(d.quad, flipX, flipY);
    d.tint = Clamped(color);
    d.sortingOrder = sortingOrder;
    d.mask = maskInteraction;
    d.clip = ctx.clip;
    ctx.backend.DrawSprite(d);
}

}  // namespace engine
