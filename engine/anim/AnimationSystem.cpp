#include "engine/anim/AnimationSystem.h"

#include <bit>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"

namespace engine {

namespace {
constexpr std::uint64_t Bit(std::size_t place) {
    return std::uint64_t{1} << (place % 64);
}
}  // namespace

void AnimationSystem::Add(Animator* animator) {
    const std::size_t place = m_animators.size();
    m_animators.push_back(animator);
    animator->m_systemPlace = place;
    if (m_on.size() * 64 <= place) m_on.push_back(0);
    if (animator->isActiveAndEnabled()) m_on[place / 64] |= Bit(place);
}

void AnimationSystem::Remove(Animator* animator) {
    const std::size_t place = animator->m_systemPlace;
    if (place >= m_animators.size() || m_animators[place] != animator) return;
    m_animators[place] = nullptr;
    m_on[place / 64] &= ~Bit(place);
    m_holes = true;
    if (!m_walking) Compact();
}

void AnimationSystem::SetOn(Animator* animator, bool on) {
    const std::size_t place = animator->m_systemPlace;
    if (place >= m_animators.size() || m_animators[place] != animator) return;
    if (on)
        m_on[place / 64] |= Bit(place);
    else
        m_on[place / 64] &= ~Bit(place);
}

void AnimationSystem::Compact() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_animators.size(); ++i) {
        Animator* a = m_animators[i];
        if (!a) continue;
        const bool on = (m_on[i / 64] & Bit(i)) != 0;
        m_on[kept / 64] = on ? m_on[kept / 64] | Bit(kept) : m_on[kept / 64] & ~Bit(kept);
        m_animators[kept] = a;
        a->m_systemPlace = kept;
        ++kept;
    }
    m_animators.resize(kept);
    m_on.resize((kept + 63) / 64);
    if (kept % 64) m_on.back() &= Bit(kept) - 1;  // no stale bits past the end
    m_holes = false;
}

void AnimationSystem::Animate() {
    const float dt = m_engine.deltaTime();
    m_walking = true;
    // Animators awoken by an event during the walk start on the next frame. The bits are read
    // as the walk goes: one switched on or off by an earlier one's event is met as it is then.
    const std::size_t n = m_animators.size();
    for (std::size_t i = 0; i < n;) {
        const std::size_t word = i / 64;
        const std::uint64_t ahead = m_on[word] & (~std::uint64_t{0} << (i % 64));
        if (ahead == 0) {
            i = (word + 1) * 64;
            continue;
        }
        i = word * 64 + static_cast<std::size_t>(std::countr_zero(ahead));
        if (i >= n) break;
        Animator* a = m_animators[i];
        ++i;
        if (a->isActiveAndEnabled()) a->Tick(dt);
    }
    m_walking = false;
    if (m_holes) Compact();
}

}  // namespace engine
