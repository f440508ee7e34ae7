#include "engine/anim/AnimationSystem.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"

namespace engine {

void AnimationSystem::Add(Animator* animator) {
    animator->m_systemPlace = m_animators.size();
    m_animators.push_back(animator);
    m_on.PushBack(animator->isActiveAndEnabled());
}

// The place is left empty until the end of the next walk, which may be under way.
void AnimationSystem::Remove(Animator* animator) {
    const std::size_t place = animator->m_systemPlace;
    if (place >= m_animators.size() || m_animators[place] != animator) return;
    m_animators[place] = nullptr;
    m_on.Set(place, false);
    m_holes = true;
}

void AnimationSystem::SetOn(Animator* animator, bool on) {
    const std::size_t place = animator->m_systemPlace;
    if (place >= m_animators.size() || m_animators[place] != animator) return;
    m_on.Set(place, on);
}

void AnimationSystem::Compact() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_animators.size(); ++i) {
        Animator* a = m_animators[i];
        if (!a) continue;
        m_on.Set(kept, m_on[i]);
        m_animators[kept] = a;
        a->m_systemPlace = kept;
        ++kept;
    }
    m_animators.resize(kept);
    m_on.Resize(kept);
    m_holes = false;
}

void AnimationSystem::Animate() {
    const float dt = m_engine.deltaTime();
    // Animators awoken by an event during the walk start on the next frame. The bits are read
    // as the walk goes: one switched on or off by an earlier one's event is met as it is then.
    const std::size_t n = m_animators.size();
    for (std::size_t i = m_on.Next(0); i < n; i = m_on.Next(i + 1))
        if (Animator* a = m_animators[i]; a->isActiveAndEnabled()) a->Tick(dt);
    if (m_holes) Compact();
}

}  // namespace engine
