#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/UIRect.h"

namespace engine {

// Something the UI draws in its box. Raycast targets are what pointer hits land on; the hit
// then goes to the nearest handler on the object or its ancestors. A transparent graphic still
// catches hits, as in the editor's UI: clear raycastTarget for overlays.
class UIGraphic : public Component {
public:
    Color color = Color::white();  // clamped only when drawn
    bool raycastTarget = true;

    UIRect& rect();  // the object's box, added when missing
    void Awake() override { rect(); }
};

}  // namespace engine
