/*
 * Scales the object to 1.15 and back, 0.2 seconds each way; the -1 asks for endless loops.
 */
#include "frontend/HowToPlayOK.h"

#include "engine/tween/TweenService.h"

namespace Velmora::Tsubaro {

void HowToPlayOK::Start() {
    engine::Tweens().Scale(&gameObject(), 1.15f, 0.2f).SetLoops(-1, engine::LoopType::Yoyo);
}

}  // namespace Velmora::Tsubaro
