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
    void Animate() override;

private:
    Engine& m_engine;
    std::vector<Animator*> m_animators;
    bool m_walking = false;
    bool m_holes = false;
};

}  // namespace engine
