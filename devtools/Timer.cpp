/*
 * Adds up frame time in milliseconds while active and writes it to its text on each of those
 * frames.
 */
#include "devtools/Timer.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Text.h"

namespace Velmora::Tsubaro {

// 125000 gives 125 s, so 2 minutes and 5 seconds, padded to "2:05"; an hour reads "60:00".
std::string Timer::Format(float milliseconds) {
    const float s = milliseconds / 1000;
    const int minutes = static_cast<int>(s / 60);
    int seconds = static_cast<int>(std::fmod(s, 60.0f));
    if (seconds >= 60) seconds = 0;
    return std::to_string(minutes) + ":" + (seconds < 10 ? "0" : "") + std::to_string(seconds);
}

void Timer::Start() {
    m_text = gameObject().GetComponent<engine::Text>();
}

void Timer::Update() {
    if (!m_active) return;
    m_currentTime += engine::Time::deltaTime() * 1000;
    if (m_text) m_text->SetText(Format(m_currentTime));
}

}  // namespace Velmora::Tsubaro
