/*
 * Start walks the list in order and sends each value to the audio manager or to one event's
 * emitter; without a manager nothing is set.
 */
#include "framework/audio/ParametersSetter.h"

#include "framework/audio/AudioManager.h"

namespace Velmora::Tsubaro {

using Velmora_Utils::AudioManagement::AudioManager;

void ParametersSetter::Start() {
    AudioManager* manager = AudioManager::Instance;
    if (!manager) return;
    for (const EventParam& p : m_params) {
        if (p.m_isGlobal) {
            // For an event with no emitter, GetEvent logs a warning and the entry is skipped.
            manager->SetParam(p.m_paramName, p.m_value);
        } else if (engine::AudioEventEmitter* e = manager->GetEvent(p.m_event)) {
            e->SetParameter(p.m_paramName, p.m_value);
        }
    }
}

}  // namespace Velmora::Tsubaro
