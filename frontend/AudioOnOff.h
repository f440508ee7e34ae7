#pragma once
#include <string>

#include "frontend/OnTouchTrigger.h"

namespace Velmora::Tsubaro {

// The menu's audio switch: flips the audio manager's switch and shows the matching picture.
class AudioOnOff : public OnTouchTrigger {
public:
    engine::GameObject* m_audioOn = nullptr;
    engine::GameObject* m_audioOff = nullptr;
    std::string m_ostEvent;
    std::string m_rainEvent;

    void Start() override { Refresh(); }
    void Change();

private:
    void Refresh();
};

}  // namespace Velmora::Tsubaro
