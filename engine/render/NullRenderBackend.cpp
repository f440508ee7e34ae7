/*
 * Stands in for drawing: it counts frames and, while `recording` is on, copies each draw into a
 * list of Calls that can be inspected afterwards. BeginFrame empties the list, so it holds one
 * frame's draws in the order they came. Each draw fills only the fields its kind has; the rest
 * keep Call's defaults.
 */
#include "engine/render/NullRenderBackend.h"

namespace engine {

namespace {
// Code points, each one glyph wide: every byte but a continuation byte starts one.
std::size_t CodePoints(std::string_view utf8) {
    std::size_t n = 0;
    // "é" is the bytes C3 A9: A9 & C0 is 80, a continuation byte, so the count is 1.
    for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}
}  // namespace

// The pointers lead into m_calls; use them before the next draw or BeginFrame changes it.
std::vector<const NullRenderBackend::Call*> NullRenderBackend::CallsOf(Kind kind) const {
    std::vector<const Call*> out;
    for (const Call& c : m_calls)
        if (c.kind == kind) out.push_back(&c);
    return out;
}

Vec2 NullRenderBackend::MeasureText(std::string_view utf8, float size, bool, bool) {
    // Bold and italic make no difference. If glyphWidth were 0.5, "abc" at size 20 would measure
    // 30 by 20.
    return {static_cast<float>(CodePoints(utf8)) * size * glyphWidth, size};
}

void NullRenderBackend::BeginFrame(const FrameInfo& frame) {
    m_frame = frame;
    ++m_frames;
    // With recording off, the last recorded calls and masks stay.
    if (recording) {
        m_calls.clear();
        m_masks.clear();
    }
}

void NullRenderBackend::SetMasks(std::span<const MaskShape> masks) {
    if (recording) m_masks.assign(masks.begin(), masks.end());
}

void NullRenderBackend::DrawSprite(const SpriteDraw& d) {
    if (!recording) return;
    Call c;
    c.kind = Kind::Sprite;
    c.source = d.source;
    c.sprite = d.sprite;
    c.quad = d.quad;
    c.color = d.tint;
    c.sortingOrder = d.sortingOrder;
    c.mask = d.mask;
    c.clip = d.clip;
    m_calls.push_back(std::move(c));
}

void NullRenderBackend::DrawTrail(const TrailDraw& d) {
    if (!recording) return;
    Call c;
    c.kind = Kind::Trail;
    c.source = d.source;
    c.color = d.headColor;
    c.sortingOrder = d.sortingOrder;
    c.clip = d.clip;
    // Copied, so the record outlives the caller's points.
    c.points.assign(d.points.begin(), d.points.end());
    c.width = d.width;
    m_calls.push_back(std::move(c));
}

void NullRenderBackend::DrawImage(const ImageDraw& d) {
    if (!recording) return;
    Call c;
    c.kind = Kind::Image;
    c.source = d.source;
    c.sprite = d.sprite;
    c.texture = d.texture;
    c.quad = d.quad;
    c.color = d.tint;
    c.clip = d.clip;
    m_calls.push_back(std::move(c));
}

void NullRenderBackend::DrawText(const TextDraw& d) {
    if (!recording) return;
    Call c;
    c.kind = Kind::Text;
    c.source = d.source;
    c.quad = d.quad;
    c.color = d.color;
    c.clip = d.clip;
    c.text = std::string(d.text);
    c.pixelSize = d.pixelSize;
    c.bold = d.bold;
    c.italic = d.italic;
    m_calls.push_back(std::move(c));
}

}  // namespace engine
