#pragma once
#include <cstdint>

namespace engine {

// An engine module that takes part in the frame (tweens, animation, physics, render, ...).
// Each hook is called once per frame in the frame order, services in creation order.
class Service {
public:
    // One bit per hook. A hook left as it is here marks itself on its first call, and the
    // frame stops calling it: most services take part in one or two hooks of the six.
    enum Hook : std::uint8_t {
        kInput = 1,
        kFixedStep = 2,
        kAfterRoutines = 4,
        kAnimate = 8,
        kRender = 16,
        kEndOfFrame = 32,
    };
    static constexpr int kHooks = 6;

    virtual ~Service() = default;
    virtual void Input() { m_idle |= kInput; }
    virtual void FixedStep(float /*dt*/) { m_idle |= kFixedStep; }
    virtual void AfterRoutines() { m_idle |= kAfterRoutines; }  // tweens
    virtual void Animate() { m_idle |= kAnimate; }
    virtual void Render() { m_idle |= kRender; }
    virtual void EndOfFrame() { m_idle |= kEndOfFrame; }

    // True once the hook is known to do nothing for this service.
    bool idle(Hook h) const { return (m_idle & h) != 0; }

private:
    std::uint8_t m_idle = 0;
};

}  // namespace engine
