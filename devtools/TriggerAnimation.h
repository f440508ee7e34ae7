#pragma once
#include "engine/core/Component.h"

namespace engine {
class Animator;
}

// A button that sets a fighter's animation state.
class TriggerAnimation : public engine::Component {
public:
    engine::Animator* m_animator = nullptr;
    int m_index = 0;
    void TriggerAnim();
};
