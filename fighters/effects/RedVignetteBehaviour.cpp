/*
 * Animate shows the image and runs a tween that moves m_currentTime from 0 to the shortened
 * duration, while Step compares that value with the next blink threshold. When the tween
 * completes, the image gets back the colour Find stored and is hidden.
 */
#include "fighters/effects/RedVignetteBehaviour.h"

#include "duel/TimeController.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/tween/TweenService.h"

namespace Velmora::Tsubaro {

namespace {
bool SameColor(engine::Color a, engine::Color b) {
    float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    // Squared distance, so colours closer than about 0.00001 count as equal.
    return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}
}  // namespace

void RedVignetteBehaviour::Find() {
    if (m_found) return;
    // Set even when no image turns up, so the search happens once and a later call cannot store a
    // blink colour as the original.
    m_found = true;
    m_image = gameObject().GetComponent<engine::Image>();
    if (m_image) m_originalColor = m_image->color;
}

void RedVignetteBehaviour::Animate() {
    engine::Debug::Log("Vignette: " + gameObject().name);
    Find();
    if (!m_image) return;
    m_image->SetEnabled(true);
    m_currentTime = 0;
    m_blinkCount = 1;
    // A base of 1 at time scale 2 gives 0.5 s.
    float d = m_baseDuration / TimeController::m_timeScale;
    m_tween.Kill(false);
    m_tween = engine::Tweens().FloatTo(
        this, [this] { return m_currentTime; }, [this](float v) { m_currentTime = v; }, d, d);
    if (m_mustBlink) {
        // With d at 0.5 and 4 blinks, the colour switches every 0.125.
        m_timeBetweenBlinks = d / static_cast<float>(m_blinksPerSecond);
        m_tween.OnUpdate([this] { Step(); });
    }
    m_tween.OnComplete([this] {
        m_image->color = m_originalColor;
        m_image->SetEnabled(false);
    });
}

void RedVignetteBehaviour::Step() {
    if (m_currentTime < m_timeBetweenBlinks * static_cast<float>(m_blinkCount)) return;
    ++m_blinkCount;
    // A colour that is neither of the two, such as the original at the first blink, goes to
    // m_blinkColor2.
    m_image->color = SameColor(m_image->color, m_blinkColor2) ? m_blinkColor1 : m_blinkColor2;
}

}  // namespace Velmora::Tsubaro
