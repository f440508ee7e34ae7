#include "engine/platform/FramePacer.h"

#include <SDL.h>

#include <cmath>

namespace engine {

namespace {
double SdlNow() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}
void SdlSleep(double seconds) {
    // SDL_Delay sleeps at least as asked; leave the last millisecond to the frame's slack.
    if (seconds > 0.001) SDL_Delay(static_cast<Uint32>(std::floor((seconds - 0.001) * 1000)));
}
}  // namespace

FramePacer::FramePacer(double framesPerSecond) : FramePacer(framesPerSecond, SdlNow, SdlSleep) {}

FramePacer::FramePacer(double framesPerSecond, Clock now, Sleep sleep)
    : m_period(1.0 / framesPerSecond), m_now(std::move(now)), m_sleep(std::move(sleep)) {}

double FramePacer::Tick() {
    double now = m_now();
    if (!m_started) {
        m_started = true;
        m_last = now;
        m_deadline = now + m_period;
        return m_period;
    }
    if (now < m_deadline) {
        m_sleep(m_deadline - now);
        now = m_now();
    }
    // Late by more than a frame: a stall, not a rhythm to keep up with.
    m_deadline = now - m_deadline > m_period ? now + m_period : m_deadline + m_period;
    double elapsed = now - m_last;
    m_last = now;
    return elapsed;
}

}  // namespace engine
