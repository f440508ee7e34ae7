#pragma once
#include "engine/core/Component.h"

namespace engine {
class GameObject;
}

namespace Velmora::Tsubaro {

class DevOptionsScreen;

// A schedule row: forwards its remove and add-time buttons to the editor.
class TimeScaleChangesRow : public engine::Component {
public:
    DevOptionsScreen* m_devOptionsScreen = nullptr;
    void Remove();
    void AddTime(engine::GameObject* addButton);
};

}  // namespace Velmora::Tsubaro
