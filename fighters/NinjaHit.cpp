/*
 * Shows a hit flash by restarting its clip when the object is already active, and by activating
 * the object otherwise.
 */
#include "fighters/NinjaHit.h"

#include "engine/core/GameObject.h"

namespace Velmora::Tsubaro {

void NinjaHit::Awake() {
    m_animator = gameObject().GetComponent<engine::Animator>();
}

void NinjaHit::Play() {
    // Starting from zero scale keeps the flash's last size from showing before the clip takes
    // over.
    transform().SetLocalScale({0, 0, 0});
    if (gameObject().activeInHierarchy()) {
        if (m_animator) m_animator->Play("NinjaVisualHit");
    } else {
        gameObject().SetActive(true);
    }
}

void NinjaHit::DeactiveAfterTime() {
    gameObject().SetActive(false);
}

}  // namespace Velmora::Tsubaro
