#pragma once
#include "engine/core/Math.h"
#include "engine/render/ScreenGeometry.h"

namespace engine {

class Transform;

// A pointer event, in window pixels, with the map of the canvas the press began on.
struct PointerEventData {
    Vec2 position, pressPosition, delta;
    ScreenMap map;

    // The pointer (or its last move) in a transform's own units; false for a flat transform.
    bool LocalPosition(const Transform& t, Vec2& local) const;
    Vec2 LocalDelta(const Transform& t) const;
};

// Interfaces a component adds next to Component to take part in the UI's pointer events. The
// event goes to the nearest enabled handler on the hit object or its ancestors.
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    // Pressed and released over the same handler, without dragging away.
    virtual void OnPointerClick(const PointerEventData& e) = 0;
};

class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& e) = 0;
};

class DragHandler {
public:
    virtual ~DragHandler() = default;
    // Moves of a held pointer; by default only once it went UI::kDragThreshold pixels from
    // the press. Starting a drag cancels the click of another handler.
    virtual void OnDrag(const PointerEventData& e) = 0;
    virtual bool UsesDragThreshold() const { return true; }
};

class ScrollHandler {
public:
    virtual ~ScrollHandler() = default;
    // A mouse wheel turned over the handler: `e.delta` is the move a drag would make, in window
    // pixels (a turn towards the user drags the content up).
    virtual void OnScroll(const PointerEventData& e) = 0;
};

}  // namespace engine
