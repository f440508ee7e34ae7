#pragma once
#include <vector>

#include "engine/core/PlaceBits.h"
#include "engine/core/Service.h"

namespace engine {

class Animator;
class Engine;

// Advances every active animator once a frame, in the order they were first awoken.
class AnimationSystem : public Service {
public:
    explicit AnimationSystem(Engine& engine) : m_engine(engine) {}
    void Add(Animator* animator);
    void Remove(Animator* animator);
    // Animators say when they are switched on and off, so a frame looks only at those on.
    void SetOn(Animator* animator, bool on);
    void Animate() override;

private:
    // Drops the places left empty, keeping the order, the on-bits and each animator's place.
    void Compact();

    Engine& m_engine;
    std::vector<Animator*> m_animators;  // awoken order; null where one went since the last walk
    PlaceBits m_on;                      // switched on
    bool m_holes = false;
};

}  // namespace engine
