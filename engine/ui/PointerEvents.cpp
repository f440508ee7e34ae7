/*
 * Maps pointer positions from window pixels into a transform's units; a delta is the difference of
 * two mapped points, since the mapping may rotate or scale.
 */
#include "engine/ui/PointerEvents.h"

namespace engine {

bool PointerEventData::LocalPosition(const Transform& t, Vec2& local) const {
    return ScreenFrame::Of(t, map).ToLocal(position, local);
}

Vec2 PointerEventData::LocalDelta(const Transform& t) const {
    ScreenFrame f = ScreenFrame::Of(t, map);
    Vec2 now, before;
    if (!f.ToLocal(position, now) || !f.ToLocal(position - delta, before)) return {};
    return now - before;
}

}  // namespace engine
