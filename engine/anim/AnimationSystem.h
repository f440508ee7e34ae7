#pragma once
#include <vector>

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
    struct Entry {
        Animator* animator;
        bool on;
    };
    Engine& m_engine;
    std::vector<Entry> m_animators;
    bool m_walking = false;
    bool m_holes = false;
};

}  // namespace engine
