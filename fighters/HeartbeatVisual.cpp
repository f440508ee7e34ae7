/*
 * Plays one configured sound per beat through PlayOneShotEvent, so it is silent without an audio
 * manager.
 */
#include "fighters/HeartbeatVisual.h"

#include "fighters/CharacterBehaviour.h"

namespace Velmora::Tsubaro {

void HeartbeatVisual::PlayHeartBeat01() {
    PlayOneShotEvent(m_heartbeat01Event);
}

void HeartbeatVisual::PlayHeartBeat02() {
    PlayOneShotEvent(m_heartbeat02Event);
}

}  // namespace Velmora::Tsubaro
