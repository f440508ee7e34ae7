#include "duel/ActionGraphicController.h"

#include "duel/TimeController.h"
#include "engine/core/GameObject.h"
#include "engine/tween/TweenService.h"
#include "framework/audio/AudioManager.h"

namespace Velmora::Tsubaro {

using Velmora_Utils::AudioManagement::AudioManager;

void ActionGraphicController::Awake() {
    if (m_sprite) m_restScale = m_sprite->transform().localScale();
}

void ActionGraphicController::OnEnable() {
    if (!m_sprite) return;
    // Shown again before the last pulse ended: start over from rest, not from mid-pulse.
    if (m_pulse.IsActive()) {
        m_pulse.Kill();
        m_sprite->transform().SetLocalScale(m_restScale);
    }
    m_legs = 0;
    engine::Weak<ActionGraphicController> self(this);
    m_pulse =
        engine::Tweens()
            .Scale(m_sprite, ANIM_SCALE, ANIM_SCALE_LOOP_DURATION / TimeController::m_timeScale)
            .SetLoops(6, engine::LoopType::Yoyo)
            .SetEase(engine::Ease::InSine)
            .OnStepComplete([self] {
                ActionGraphicController* g = self.get();
                if (!g) return;
                // Odd legs end at the peak of a pulse.
                if (++g->m_legs % 2 == 1 && AudioManager::Instance)
                    AudioManager::Instance->PlayEventOneShot(g->m_beepEvent);
            });
}

}  // namespace Velmora::Tsubaro
