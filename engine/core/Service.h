#pragma once

namespace engine {

// An engine module that takes part in the frame (tweens, animation, physics, render, ...).
// Each hook is called once per frame in the frame order, services in creation order.
class Service {
public:
    virtual ~Service() = default;
    virtual void Input() {}
    virtual void FixedStep(float /*dt*/) {}
    virtual void AfterRoutines() {}  // tweens
    virtual void Animate() {}
    virtual void Render() {}
    virtual void EndOfFrame() {}
};

}  // namespace engine
