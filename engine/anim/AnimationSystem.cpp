#include "engine/anim/AnimationSystem.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"

namespace engine {

void AnimationSystem::Add(Animator* animator) {
    m_animators.push_back({animator, animator->isActiveAndEnabled()});
}

void AnimationSystem::Remove(Animator* animator) {
    auto it = std::find_if(m_animators.begin(), m_animators.end(),
                           [animator](const Entry& e) { return e.animator == animator; });
    if (it == m_animators.end()) return;
    if (m_walking) {
        *it = {nullptr, false};
        m_holes = true;
    } else {
        m_animators.erase(it);
    }
}

void AnimationSystem::SetOn(Animator* animator, bool on) {
    for (Entry& e : m_animators)
        if (e.animator == animator) e.on = on;
}

void AnimationSystem::Animate() {
    const float dt = m_engine.deltaTime();
    m_walking = true;
    // Animators awoken by an event during the walk start on the next frame.
    const std::size_t n = m_animators.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!m_animators[i].on) continue;
        Animator* a = m_animators[i].animator;
        if (a->isActiveAndEnabled()) a->Tick(dt);
    }
    m_walking = false;
    if (m_holes) {
        std::erase_if(m_animators, [](const Entry& e) { return !e.animator; });
        m_holes = false;
    }
}

}  // namespace engine
