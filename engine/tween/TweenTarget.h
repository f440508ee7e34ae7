#pragma once
// Reading and writing the value a tween animates. Internal to the tween library.
#include "engine/tween/TweenPool.h"

namespace engine::tween_detail {

// The owner's memory still exists (its life token has not expired).
inline bool OwnerExists(const TweenSlot& s) {
    return !s.ownerLife.expired();
}

// Captures the start value into s.from. The owner must exist.
void Capture(TweenSlot& s);
// Writes the value at progress t (0..1) of leg number leg; the owner must exist.
void WriteAt(TweenSlot& s, int leg, double t);
// Writes exactly the value the tween holds at the end of leg number leg.
void WriteLegEnd(TweenSlot& s, int leg);
// Writes exactly the start value.
void WriteStart(TweenSlot& s);
// Writes exactly the value of the tween's last leg end (the end value for an endless one).
void WriteFinal(TweenSlot& s);

}  // namespace engine::tween_detail
