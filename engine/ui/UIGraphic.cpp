/*
 * Looks up the graphic's box on its own object, creating it on first need.
 */
#include "engine/ui/UIGraphic.h"

#include "engine/core/GameObject.h"

namespace engine {

UIRect& UIGraphic::rect() {
    if (auto* r = gameObject().GetComponent<UIRect>()) return *r;
    return *gameObject().AddComponent<UIRect>();
}

}  // namespace engine
