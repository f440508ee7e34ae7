#pragma once
#include <string>

#include "engine/core/Component.h"

namespace Velmora::Tsubaro {

// The two beats of the heartbeat animation, called by its animation events.
class HeartbeatVisual : public engine::Component {
public:
    std::string m_heartbeat01Event;
    std::string m_heartbeat02Event;

    void PlayHeartBeat01();
    void PlayHeartBeat02();
};

}  // namespace Velmora::Tsubaro
