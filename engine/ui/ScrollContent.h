#pragma once
#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UIRect.h"

namespace engine {

// A vertical scroll area: this object's box is the viewport (children clipped to it), the
// content box is a direct child whose height code sets to fit its rows. Dragging moves the
// content; it is kept so that its top never drops below the viewport's top and, when taller,
// its bottom never rises above the viewport's bottom. A mouse wheel over it scrolls it as a
// drag would.
class ScrollContent : public Component, public DragHandler, public ScrollHandler {
public:
    Weak<UIRect> content;

    void SetContentHeight(float height);
    // How far the content is scrolled up from its top position, in canvas units.
    float offset() const;
    void SetOffset(float offset);
    float maxOffset() const;

    void Awake() override;
    void LateUpdate() override { SetOffset(offset()); }
    void OnDrag(const PointerEventData& e) override;
    void OnScroll(const PointerEventData& e) override { OnDrag(e); }
};

}  // namespace engine
