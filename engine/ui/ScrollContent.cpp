/*
 * Scrolls by moving the content's local y, and works the offset out from the two boxes each time
 * instead of storing it. Setters and drags all end in SetOffset, which clamps; LateUpdate passes
 * the current offset through it again.
 */
#include "engine/ui/ScrollContent.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine {

namespace {
float Top(const UIRect& r) {
    Rect b = r.rect();
    return b.y + b.height;
}
}  // namespace

void ScrollContent::Awake() {
    if (UIRect* viewport = UIRect::Of(gameObject())) viewport->clipChildren = true;
}

float ScrollContent::offset() const {
    UIRect* viewport = UIRect::Of(gameObject());
    UIRect* c = content.get();
    if (!viewport || !c) return 0;
    return c->transform().localPosition().y + Top(*c) - Top(*viewport);
}

float ScrollContent::maxOffset() const {
    UIRect* viewport = UIRect::Of(gameObject());
    UIRect* c = content.get();
    if (!viewport || !c) return 0;
    // Content 500 high in a viewport of 300 can scroll 200; shorter content gives 0 and stays at
    // the top.
    return std::max(0.0f, c->size().y - viewport->size().y);
}

void ScrollContent::SetOffset(float value) {
    UIRect* c = content.get();
    if (!c) return;
    float target = std::clamp(value, 0.0f, maxOffset());
    c->transform().SetLocalPosition(c->transform().localPosition().WithY(
        c->transform().localPosition().y + (target - offset())));
}

void ScrollContent::SetContentHeight(float height) {
    if (UIRect* c = content.get()) {
        // Read before the resize, because the content's top edge is part of the offset.
        float keep = offset();
        c->SetHeight(height);
        SetOffset(keep);
    }
}

void ScrollContent::OnDrag(const PointerEventData& e) {
    SetOffset(offset() + e.LocalDelta(transform()).y);
}

}  // namespace engine
