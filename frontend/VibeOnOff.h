#pragma once
#include "frontend/OnTouchTrigger.h"

namespace Velmora::Tsubaro {

// The menu's vibration switch; showing "on" confirms itself with a short buzz.
class VibeOnOff : public OnTouchTrigger {
public:
    engine::GameObject* m_vibeOn = nullptr;
    engine::GameObject* m_vibeOff = nullptr;

    void Start() override { Refresh(); }
    void Change();

private:
    void Refresh();
};

}  // namespace Velmora::Tsubaro
