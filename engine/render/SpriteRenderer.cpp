#include "engine/render/SpriteRenderer.h"

#include "engine/core/GameObject.h"

namespace engine {

bool SpriteRenderer::WorldBounds(Rect& out) const {
    if (!sprite) return false;
    out = WorldBox(transform(), sprite->LocalRect());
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
