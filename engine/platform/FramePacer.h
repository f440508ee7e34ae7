#pragma once
#include <functional>

namespace engine {

// Keeps the window loop at a steady rate. Vsync usually does the waiting; when it does not
// (no vsync, a compositor that ignores it) the pacer sleeps off the rest of the frame. After a
// stall it starts counting again from now instead of rushing to catch up.
class FramePacer {
public:
    using Clock = std::function<double()>;      // seconds, monotonic
    using Sleep = std::function<void(double)>;  // seconds

    explicit FramePacer(double framesPerSecond = 60);  // SDL's clock and sleep
    FramePacer(double framesPerSecond, Clock now, Sleep sleep);

    // Ends the current frame: waits until its time is up, and returns the seconds since the
    // previous call (one frame's worth on the first call).
    double Tick();
    double period() const { return m_period; }

private:
    double m_period;
    Clock m_now;
    Sleep m_sleep;
    bool m_started = false;
    double m_last = 0, m_deadline = 0;
};

}  // namespace engine
