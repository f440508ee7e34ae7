#pragma once
#include "engine/core/Component.h"

namespace Velmora::Tsubaro {

class DevOptionsScreen;

// An added time field: forwards its remove button to the editor.
class TimeRow : public engine::Component {
public:
    DevOptionsScreen* m_devOptionsScreen = nullptr;
    void Remove();
};

}  // namespace Velmora::Tsubaro
