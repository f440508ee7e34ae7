/*
 * Flattens the canvases' object trees into one list in back-to-front order, then replays it to the
 * backend. Collect fills the list, and each item refers by index to its canvas and to its clip
 * rectangle; Draw resolves these and sends images, texts and world renderers in the same order.
 * Collect has to run before Draw, and the collected components must stay alive in between, since
 * items hold raw pointers.
 */
#include "engine/ui/UIRenderPass.h"

#include "engine/core/Engine.h"
#include "engine/render/WorldRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UI.h"

namespace engine {

namespace {
// The largest box of that width : height centred in `box`.
Rect FitAspect(Rect box, float aspect) {
    // An empty box is returned as it is, which also avoids dividing by a zero height. A 200 x 100
    // box at aspect 1 is too wide (2 > 1): the width becomes 100 and x moves right by 50.
    if (box.width <= 0 || box.height <= 0) return box;
    if (box.width / box.height > aspect) {
        const float w = box.height * aspect;
        box.x += (box.width - w) / 2;
        box.width = w;
    } else {
        const float h = box.width / aspect;
        box.y += (box.height - h) / 2;
        box.height = h;
    }
    return box;
}
}  // namespace

void UIRenderPass::Collect(const Camera* main, std::vector<WorldRenderer*>& drawnWithUI) {
    m_items.clear();
    m_clips.clear();
    // A copy, so item indexes stay valid when a later hit test makes UI refill its own list.
    m_canvases = UI::Of(m_engine).SyncCanvases(main);
    for (std::size_t i = 0; i < m_canvases.size(); ++i)
        Visit(m_canvases[i]->gameObject(), static_cast<int>(i), -1, drawnWithUI);
}

void UIRenderPass::Visit(GameObject& o, int canvas, int clip,
                         std::vector<WorldRenderer*>& drawnWithUI) {
    UIRect* box = nullptr;
    for (auto& c : o.components()) {
        Component* comp = c.get();
        // Noted before the active check, so a disabled UIRect still clips its children.
        if (auto* r = dynamic_cast<UIRect*>(comp)) box = r;
        if (!comp->isActiveAndEnabled()) continue;
        if (dynamic_cast<Image*>(comp)) {
            m_items.push_back({comp, 0, canvas, clip});
        } else if (dynamic_cast<Text*>(comp)) {
            m_items.push_back({comp, 1, canvas, clip});
        } else if (auto* w = dynamic_cast<WorldRenderer*>(comp)) {
            drawnWithUI.push_back(w);
            m_items.push_back({comp, 2, canvas, clip});
        }
    }
    int childClip = clip;
    if (box && box->clipChildren) {
        const ScreenMap& map = m_canvases[static_cast<std::size_t>(canvas)]->screenMap();
        Rect b = MakeQuad(ScreenFrame::Of(o.transform(), map), box->rect()).Bounds();
        // The parent's rectangle is already cut by its own ancestors, so one index per item
        // carries the whole chain of clips.
        if (clip >= 0) b = Intersect(m_clips[static_cast<std::size_t>(clip)].rect, b);
        m_clips.push_back({true, b});
        childClip = static_cast<int>(m_clips.size()) - 1;
    }
    for (GameObject* child : o.children())
        if (child->activeSelf() && !child->destroyed())
            Visit(*child, canvas, childClip, drawnWithUI);
}

void UIRenderPass::Draw(RenderBackend& backend, std::vector<Vec2>& scratch) {
    for (const Item& item : m_items) {
        // Checked again because a component may have been switched off since Collect.
        if (!item.component->isActiveAndEnabled()) continue;
        const ScreenMap& map = m_canvases[static_cast<std::size_t>(item.canvas)]->screenMap();
        Clip clip = item.clip >= 0 ? m_clips[static_cast<std::size_t>(item.clip)] : Clip{};
        switch (item.kind) {
            case 0:
                DrawImage(backend, *static_cast<Image*>(item.component), map, clip);
                break;
            case 1:
                DrawText(backend, *static_cast<Text*>(item.component), map, clip);
                break;
            default: {
                RenderContext ctx{backend, map, clip, scratch};
                static_cast<WorldRenderer*>(item.component)->Draw(ctx);
            }
        }
    }
}

void UIRenderPass::DrawImage(RenderBackend& backend, Image& image, const ScreenMap& map,
                             const Clip& clip) {
    ImageDraw d;
    d.tint = Clamped(image.color);
    if (d.tint.a <= 0) return;
    d.source = &image.gameObject();
    d.sprite = image.sprite;
    // A sprite wins over a texture. With a sprite d.texture stays null, so the aspect fit below
    // applies to plain textures only.
    d.texture = image.sprite ? nullptr : image.texture.get();
    Rect box = image.rect().rect();
    if (image.preserveAspect && d.texture && d.texture->width() > 0 && d.texture->height() > 0)
        box = FitAspect(box, static_cast<float>(d.texture->width()) / d.texture->height());
    d.quad = MakeQuad(ScreenFrame::Of(image.transform(), map), box);
    d.clip = clip;
    backend.DrawImage(d);
}

void UIRenderPass::DrawText(RenderBackend& backend, Text& text, const ScreenMap& map,
                            const Clip& clip) {
    const TextLayout& layout = text.Layout(backend);
    if (layout.pieces().empty()) return;
    const std::string_view plain = text.parsed().plain;
    const Rect box = text.rect().rect();
    const ScreenFrame frame = ScreenFrame::Of(text.transform(), map);
    // Length of one canvas unit on screen: at 1.5 pixels per unit, a run of size 40 is drawn at 60
    // pixels.
    const float pixelsPerUnit = frame.axisY.Length();
    for (const TextPiece& p : layout.pieces()) {
        TextDraw d;
        // A run's own colour replaces the text's, but the alphas multiply, so fading the text
        // fades its coloured runs too: 0.5 and 0.5 give 0.25.
        Color c = p.hasColor ? Color{p.color.r, p.color.g, p.color.b, p.color.a * text.color.a}
                             : text.color;
        d.color = Clamped(c);
        if (d.color.a <= 0) continue;
        ScreenFrame at = frame;
        // Pieces are placed from the box's top with y down, while the box has y up. With box.y
        // -50, height 100 and position.y 20, the piece's top is at 30; the quad hangs below that
        // point, hence its y of -p.size.y.
        at.origin = frame.ToScreen({box.x + p.position.x, box.y + box.height - p.position.y});
        d.source = &text.gameObject();
        d.text = TextLayout::Shown(p, plain);
        d.quad = MakeQuad(at, {0, -p.size.y, p.size.x, p.size.y});
        d.pixelSize = p.fontSize * pixelsPerUnit;
        d.bold = p.bold;
        d.italic = p.italic;
        d.clip = clip;
        backend.DrawText(d);
    }
}

}  // namespace engine
