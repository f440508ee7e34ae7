#include "engine/anim/AnimationSystem.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"

namespace engine {

void AnimationSystem::Add(Animator* animator) {
    m_animators.push_back(animator);
}

void AnimationSystem::Remove(Animator* animator) {
    auto it = std::find(m_animators.begin(), m_animators.end(), animator);
    if (it == m_animators.end()) return;
    if (m_walking) {
        *it = nullptr;
        m_holes = true;
    } else {
        m_animators.erase(it);
    }
}

void AnimationSystem::Animate() {
    const float dt = m_engine.deltaTime();
    m_walking = true;
    // Animators awoken by an event during the walk start on the next frame.
    const std::size_t n = m_animators.size();
    for (std::size_t i = 0; i < n; ++i) {
        Animator* a = m_animators[i];
        if (a && a->isActiveAndEnabled()) a->Tick(dt);
    }
    m_walking = false;
    if (m_holes) {
        m_animators.erase(std::remove(m_animators.begin(), m_animators.end(), nullptr),
                          m_animators.end());
        m_holes = false;
    }
}

}  // namespace engine
