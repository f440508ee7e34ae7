#include "frontend/AudioOnOff.h"

#include "engine/core/GameObject.h"
#include "framework/audio/AudioManager.h"

namespace Velmora::Tsubaro {

using Velmora_Utils::AudioManagement::AudioManager;

void AudioOnOff::Change() {
    AudioManager* audio = AudioManager::Instance;
    if (!audio) return;
    audio->SetAudioState();
    // Switching off stopped everything: the menu's music and rain come back with the switch.
    if (audio->m_on) {
        audio->PlayEvent(m_ostEvent);
        audio->PlayEvent(m_rainEvent);
    }
    Refresh();
}

void AudioOnOff::Refresh() {
    const bool on = AudioManager::Instance && AudioManager::Instance->m_on;
    if (m_audioOn) m_audioOn->SetActive(on);
    if (m_audioOff) m_audioOff->SetActive(!on);
}

}  // namespace Velmora::Tsubaro
