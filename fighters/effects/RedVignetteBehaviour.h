#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"

namespace Velmora::Tsubaro {

// The danger vignette: on for a duration shortened by the game speed, blinking between two
// colours, then off in its original colour.
class RedVignetteBehaviour : public engine::Component {
public:
    float m_baseDuration = 1;  // seconds at time scale 1
    bool m_mustBlink = true;
    int m_blinksPerSecond = 4;  // colour switches over the whole duration
    engine::Color m_blinkColor1 = engine::Color::red();
    engine::Color m_blinkColor2 = {1, 0, 0, 0.5f};

    // Starts the vignette over; a running one stops without restoring its colour.
    void Animate();

    float currentTime() const { return m_currentTime; }
    int blinkCount() const { return m_blinkCount; }
    bool isAnimating() const { return m_tween.IsActive(); }

    void Start() override { Find(); }

private:
    void Find();
    void Step();

    engine::Image* m_image = nullptr;
    engine::Tween m_tween;
    float m_currentTime = 0;
    int m_blinkCount = 1;
    float m_timeBetweenBlinks = 0;
    engine::Color m_originalColor;
    bool m_found = false;
};

}  // namespace Velmora::Tsubaro
