/*
 * Moves a petal through an endless cycle: a straight vertical move to m_resetHigh, a fade out, a
 * jump to m_respawnHigh with a new size, and a fade in while the next move runs. Completion
 * callbacks start each following stage, so there is no per-frame code here. The velocity is drawn
 * once in Start and kept for every pass.
 */
#include "frontend/MainMenuPetal.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/tween/TweenService.h"

namespace Velmora::Tsubaro {

namespace {
float Draw(engine::Vec2 range) {
    return engine::Random::RangeFloat(range.x, range.y);
}
}  // namespace

// Without a renderer this reads white and SetColor does nothing, so the fades still complete and
// the cycle goes on.
engine::Color MainMenuPetal::Color() const {
    return m_renderer ? m_renderer->color : engine::Color::white();
}
void MainMenuPetal::SetColor(engine::Color c) {
    if (m_renderer) m_renderer->color = c;
}

// Also draws the next target height, so it must run before StartPass.
void MainMenuPetal::NewSize() {
    m_resetHigh = Draw(m_resetHighRange);
    // A scale of 0.5 gives animator speed 2; a scale of 0 gives speed 0 instead of a division by
    // zero.
    float s = Draw(m_minMaxScale);
    transform().SetLocalScale({s, s, s});
    // Smaller petals flutter faster.
    if (m_animator) m_animator->SetSpeed(s != 0 ? 1 / s : 0);
}

void MainMenuPetal::Start() {
    m_renderer = gameObject().GetComponent<engine::SpriteRenderer>();
    m_animator = gameObject().GetComponent<engine::Animator>();
    NewSize();
    m_velocity = Draw(m_minMaxVelocity);
    StartPass();
    // Kept alive because Respawn restarts this same tween, while the move and the fade out are
    // created anew each cycle.
    m_fadeInTween = engine::Tweens()
                        .FadeTo(
                            this, [this] { return Color(); },
                            [this](engine::Color c) { SetColor(c); }, 1, m_fadeDuration)
                        .SetKeepAlive(true);
}

void MainMenuPetal::StartPass() {
    float y = transform().position().y;
    // Distance over speed: from -6 to 6 at velocity 2 takes 6 seconds. The sign of the velocity
    // does not matter, and a velocity of 0 gives a move of no duration.
    m_time = m_velocity != 0 ? std::fabs((m_resetHigh - y) / m_velocity) : 0;
    m_movementTween = engine::Tweens()
                          .MoveY(&gameObject(), m_resetHigh, m_time)
                          .SetEase(engine::Ease::Linear)
                          .OnComplete([this] { PassDone(); });
}

void MainMenuPetal::PassDone() {
    // The flutter stops during the fade out; NewSize sets the speed again on respawn.
    if (m_animator) m_animator->SetSpeed(0);
    m_fadeOutTween = engine::Tweens()
                         .FadeTo(
                             this, [this] { return Color(); },
                             [this](engine::Color c) { SetColor(c); }, 0, m_fadeDuration)
                         .OnComplete([this] { Respawn(); });
}

void MainMenuPetal::Respawn() {
    engine::Vec3 p = transform().position();
    float z = gameObject().parent() ? gameObject().parent()->transform().position().z : 0;
    transform().SetPosition({p.x, m_respawnHigh, z});
    NewSize();
    m_fadeInTween.Restart();
    // Comes after the jump and the new size, as the time is worked out from the current height and
    // target.
    StartPass();
}

}  // namespace Velmora::Tsubaro
