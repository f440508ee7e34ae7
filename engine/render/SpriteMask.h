#pragma once
#include "engine/core/Component.h"
#include "engine/render/Sprite.h"

namespace engine {

// A sprite's shape that limits where the sprites set to be masked are drawn: those visible
// inside masks show only within the union of the frame's masks, those visible outside only
// beyond it. The mask itself is not drawn.
class SpriteMask : public Component {
public:
    const Sprite* sprite = nullptr;
    float alphaCutoff = 0.2f;

    void Awake() override;
    void OnDestroy() override;

private:
    bool m_registered = false;
};

}  // namespace engine
