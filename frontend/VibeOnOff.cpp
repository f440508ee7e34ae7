/*
 * Passes the switch to the shared VibrationManager and shows one of two objects to match. Change
 * calls the manager first and Refresh then reads m_on back, so the display follows the manager's
 * state.
 */
#include "frontend/VibeOnOff.h"

#include "engine/core/GameObject.h"
#include "framework/vibration/VibrationManager.h"

namespace Velmora::Tsubaro {

using Velmora_Utils::VibrationModule::VibrationManager;

void VibeOnOff::Change() {
    if (!VibrationManager::Instance) return;
    VibrationManager::Instance->SetVibeState();
    Refresh();
}

void VibeOnOff::Refresh() {
    VibrationManager* vibe = VibrationManager::Instance;
    // Without a manager the switch shows as off.
    const bool on = vibe && vibe->m_on;
    if (on) vibe->PlayVibration("UI_SELECT");
    if (m_vibeOn) m_vibeOn->SetActive(on);
    if (m_vibeOff) m_vibeOff->SetActive(!on);
}

}  // namespace Velmora::Tsubaro
