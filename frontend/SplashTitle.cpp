/*
 * Starts three independent tweens at once: the emblem's scale, the title's alpha and a timer. The
 * timer runs even without an emblem or a title, and m_duration alone decides when the splash ends.
 */
#include "frontend/SplashTitle.h"

#include "engine/core/GameObject.h"
#include "engine/tween/TweenService.h"

namespace Velmora::Tsubaro {

void SplashTitle::Start() {
    auto& tweens = engine::Tweens();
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
    // The setter discards its value; this tween only measures time.
    tweens
        .FloatTo(
            this, [] { return 0.0f; }, [](float) {}, 1, m_duration)
        .OnComplete([this] {
            // Set first, so the responses already see finished() as true.
            m_finished = true;
            m_onFinished.Invoke();
        });
}

}  // namespace Velmora::Tsubaro
