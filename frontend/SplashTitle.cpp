/*
 * Plays or skips the splash entrance, then runs the finish responses once the hold is over. A
 * replaceable static function tells how many seconds the splash was already seen, which decides
 * both the starting look and the length of the hold.
 */
#include "frontend/SplashTitle.h"

#include <algorithm>

#include "engine/core/ClassState.h"
#include "engine/core/GameObject.h"
#include "engine/tween/TweenService.h"

namespace Velmora::Tsubaro {

float (*SplashTitle::s_shownBefore)() = nullptr;
static const engine::ClassState::Registrar kResetShownBefore{
    [] { SplashTitle::s_shownBefore = nullptr; }};

void SplashTitle::Start() {
    auto& tweens = engine::Tweens();
    const float before = s_shownBefore ? std::max(0.0f, s_shownBefore()) : 0.0f;
    if (before > 0) {
        // Already seen: its entrance would jump away from the picture the player has been
        // looking at.
        if (m_emblem) m_emblem->transform().SetLocalScale({1, 1, 1});
        if (m_title) m_title->color.a = 1;
    } else {
        if (m_emblem) {
            m_emblem->transform().SetLocalScale({0.6f, 0.6f, 1});
            tweens.Scale(m_emblem, 1.0f, 0.5f).SetEase(engine::Ease::OutBounce);
        }
        if (engine::Text* t = m_title) {
            t->color.a = 0;
            tweens
                .FadeTo(
                    t, [t] { return t->color; }, [t](engine::Color c) { t->color = c; }, 1, 0.4f)
                .SetDelay(0.3f);
        }
    }
    // A tween that changes nothing serves as the timer. With a duration of 1.4 and 0.5 seconds
    // already seen, 0.9 remain; from 1.4 seen upwards the wait is zero.
    tweens
        .FloatTo(
            this, [] { return 0.0f; }, [](float) {}, 1, std::max(0.0f, m_duration - before))
        .OnComplete([this] {
            // Set before the responses run, so that one asking finished() already gets true.
            m_finished = true;
            m_onFinished.Invoke();
        });
}

}  // namespace Velmora::Tsubaro
