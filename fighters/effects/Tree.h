#pragma once
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"

namespace Velmora::Tsubaro {

// A tree of the level that shakes during the crazy-tap turn.
class Tree : public engine::Component {
public:
    // Only on a last turn: plays "Sacudir".
    void Shake();

    void Start() override;

private:
    engine::Animator* m_animator = nullptr;
};

}  // namespace Velmora::Tsubaro
