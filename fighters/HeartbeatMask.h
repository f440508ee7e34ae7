#pragma once
#include "engine/core/Component.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"

namespace Velmora::Tsubaro {

// Keeps a sprite mask in the shape of the ninja's current frame.
class HeartbeatMask : public engine::Component {
public:
    engine::SpriteRenderer* m_ninjaRenderer = nullptr;
    engine::SpriteMask* m_mask = nullptr;

    void Start() override;
    // After the animation has chosen the frame's sprite.
    void LateUpdate() override;
};

}  // namespace Velmora::Tsubaro
