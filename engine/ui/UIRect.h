#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Camera.h"

namespace engine {

class GameObject;

// The layout box of a UI element, in canvas units (y up). The object's transform holds the
// pivot's position relative to the parent box's pivot, so position and scale tweens work on UI
// as on anything else; the anchored position is the pivot's offset from the anchor point that
// the anchors mark in the parent box. When a box changes size, its children keep their
// anchored positions (and stretched children stretch), as anchors promise.
class UIRect : public Component {
public:
    // The box of an object: its UIRect, created for canvases and graphics that need one.
    static UIRect* Of(GameObject& object);

    Vec2 anchorMin() const { return m_anchorMin; }
    Vec2 anchorMax() const { return m_anchorMax; }
    Vec2 pivot() const { return m_pivot; }
    Vec2 sizeDelta() const { return m_sizeDelta; }
    void SetAnchors(Vec2 min, Vec2 max);
    void SetAnchor(Vec2 both) { SetAnchors(both, both); }
    void SetPivot(Vec2 pivot);
    void SetSizeDelta(Vec2 delta);

    Vec2 size() const;  // the box's size: stretch of the anchors plus sizeDelta
    void SetSize(Vec2 size);
    void SetWidth(float width);
    void SetHeight(float height);

    Vec2 anchoredPosition() const;
    void SetAnchoredPosition(Vec2 position);

    // The box in its own space, relative to the pivot.
    Rect rect() const;
    UIRect* parentRect() const;

    // Children are drawn and hit only inside this box.
    bool clipChildren = false;

private:
    Rect ParentBox() const;
    Vec2 SizeIn(Vec2 parentSize) const;
    Vec2 AnchorPoint(const Rect& parentBox) const;
    template <class F>
    void Change(F&& apply);
    void ParentResized(const Rect& before, const Rect& after);
    void ChildrenFollow(const Rect& before, const Rect& after);

    Vec2 m_anchorMin{0.5f, 0.5f}, m_anchorMax{0.5f, 0.5f}, m_pivot{0.5f, 0.5f};
    Vec2 m_sizeDelta{100, 100};
};

}  // namespace engine
