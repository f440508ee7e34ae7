#pragma once
#include "engine/core/Component.h"
#include "engine/render/SpriteRenderer.h"

namespace tsubaro {

// The time bar comes back full and green with every action. The action counts from its next
// frame; until then the bar would show how the last one ended (or, the first time, plain
// white).
class TimeBarStart : public engine::Component {
public:
    void Awake() override;
    void OnEnable() override;

private:
    engine::SpriteRenderer* m_renderer = nullptr;
    float m_fullWidth = 1;
};

}  // namespace tsubaro
