/*
 * Works out a box on demand from its parent's box, the anchors, the pivot and the size delta.
 * Sizes are not cached, so a query climbs the parents, but the transform's local position is
 * stored and has to be corrected whenever a box changes. Setters of anchors, pivot and size
 * therefore go through Change, which notes the old state, applies the edit, restores the anchored
 * position and hands the old and new boxes down to the children.
 */
#include "engine/ui/UIRect.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIGraphic.h"

namespace engine {

namespace {
bool Same(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
}  // namespace

UIRect* UIRect::Of(GameObject& o) {
    if (auto* r = o.GetComponent<UIRect>()) return r;
    if (auto* c = o.GetComponent<Canvas>()) return &c->rect();
    if (auto* g = o.GetComponent<UIGraphic>()) return &g->rect();
    return nullptr;
}

UIRect* UIRect::parentRect() const {
    GameObject* p = gameObject().parent();
    return p ? Of(*p) : nullptr;
}

// With no parent box the stretch term is zero, so the size is sizeDelta and the anchor point is
// the origin.
Rect UIRect::ParentBox() const {
    UIRect* p = parentRect();
    return p ? p->rect() : Rect{};
}

Vec2 UIRect::SizeIn(Vec2 ps) const {
    return {(m_anchorMax.x - m_anchorMin.x) * ps.x + m_sizeDelta.x,
            (m_anchorMax.y - m_anchorMin.y) * ps.y + m_sizeDelta.y};
}

// With anchors 0 to 1, pivot 0.5 and a parent box at x -100, 200 wide, x is -100 + 0.5 * 200 = 0.
Vec2 UIRect::AnchorPoint(const Rect& pb) const {
    return {pb.x + Lerp(m_anchorMin.x, m_anchorMax.x, m_pivot.x) * pb.width,
            pb.y + Lerp(m_anchorMin.y, m_anchorMax.y, m_pivot.y) * pb.height};
}

Vec2 UIRect::size() const {
    Rect pb = ParentBox();
    return SizeIn({pb.width, pb.height});
}

Rect UIRect::rect() const {
    Vec2 s = size();
    return {-m_pivot.x * s.x, -m_pivot.y * s.y, s.x, s.y};
}

Vec2 UIRect::anchoredPosition() const {
    Vec3 lp = transform().localPosition();
    return Vec2{lp.x, lp.y} - AnchorPoint(ParentBox());
}

void UIRect::SetAnchoredPosition(Vec2 p) {
    Vec2 a = AnchorPoint(ParentBox());
    Vec3 lp = transform().localPosition();
    lp.x = a.x + p.x;
    lp.y = a.y + p.y;
    transform().SetLocalPosition(lp);
}

template <class F>
void UIRect::Change(F&& apply) {
    // Both are read before apply(), since they depend on the fields it changes.
    Vec2 anchored = anchoredPosition();
    Rect before = rect();
    apply();
    SetAnchoredPosition(anchored);
    ChildrenFollow(before, rect());
}

void UIRect::SetAnchors(Vec2 min, Vec2 max) {
    Change([&] {
        m_anchorMin = min;
        m_anchorMax = max;
    });
}

void UIRect::SetPivot(Vec2 pivot) {
    Change([&] { m_pivot = pivot; });
}

void UIRect::SetSizeDelta(Vec2 delta) {
    Change([&] { m_sizeDelta = delta; });
}

// Solves SizeIn for the delta: anchors 0 to 1 in a 200-wide parent and a wanted width of 150 give
// -50.
void UIRect::SetSize(Vec2 s) {
    Rect pb = ParentBox();
    SetSizeDelta({s.x - (m_anchorMax.x - m_anchorMin.x) * pb.width,
                  s.y - (m_anchorMax.y - m_anchorMin.y) * pb.height});
}

void UIRect::SetWidth(float w) {
    SetSize({w, size().y});
}
void UIRect::SetHeight(float h) {
    SetSize({size().x, h});
}

void UIRect::ChildrenFollow(const Rect& before, const Rect& after) {
    // An unchanged box ends the recursion, as nothing below it has to move.
    if (Same(before, after)) return;
    for (GameObject* child : gameObject().children())
        if (auto* r = child->GetComponent<UIRect>()) r->ParentResized(before, after);
}

void UIRect::ParentResized(const Rect& pb, const Rect& pa) {
    Vec3 lp = transform().localPosition();
    // The parent already has its new box, so the old offset and size must come from pb, not from
    // ParentBox().
    Vec2 anchored = Vec2{lp.x, lp.y} - AnchorPoint(pb);
    Vec2 oldSize = SizeIn({pb.width, pb.height});
    Rect before{-m_pivot.x * oldSize.x, -m_pivot.y * oldSize.y, oldSize.x, oldSize.y};
    Vec2 a = AnchorPoint(pa);
    lp.x = a.x + anchored.x;
    lp.y = a.y + anchored.y;
    transform().SetLocalPosition(lp);
    ChildrenFollow(before, rect());
}

}  // namespace engine
