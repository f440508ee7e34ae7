/*
 * On a last turn, shows a bolt sprite and triggers its animation while a separate flash sprite
 * fades from 0.4 alpha to nothing in half a second.
 */
#include "fighters/effects/LightningCrazyTap.h"

#include "duel/TimeController.h"
#include "engine/core/GameObject.h"
#include "engine/tween/TweenService.h"

namespace Velmora::Tsubaro {

void LightningCrazyTap::Find() {
    if (m_found) return;
    // Set before the lookups, so a component that is missing is not searched for on later calls.
    m_found = true;
    m_animator = gameObject().GetComponent<engine::Animator>();
    m_spriteRenderer = gameObject().GetComponent<engine::SpriteRenderer>();
}

void LightningCrazyTap::Start() {
    Find();
}

void LightningCrazyTap::Appear() {
    if (!TimeController::m_isLastTurn) return;
    // Appear may come before Start, so the components are fetched on demand.
    Find();
    if (m_spriteRenderer) m_spriteRenderer->SetEnabled(true);
    if (m_fadeOut) {
        engine::SpriteRenderer* flash = m_fadeOut;
        flash->color = {1, 1, 1, 0.4f};
        // A strike during the previous flash starts it over instead of racing it.
        m_fadeTween.Kill();
        m_fadeTween = engine::Tweens().FadeTo(
            flash, [flash] { return flash->color; }, [flash](engine::Color c) { flash->color = c; },
            0, 0.5f);
    }
    if (m_animator) m_animator->SetTrigger("Rayo");
}

void LightningCrazyTap::Disappear() {
    Find();
    if (m_spriteRenderer) m_spriteRenderer->SetEnabled(false);
}

}  // namespace Velmora::Tsubaro
