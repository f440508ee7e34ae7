#pragma once
#include "engine/core/Component.h"

namespace Velmora::Tsubaro {

// For recording promotional footage: Space brings the ninja into the menu, for good.
class NinjaVideoPromo : public engine::Component {
public:
    engine::GameObject* m_ninja = nullptr;

    void Update() override;
};

}  // namespace Velmora::Tsubaro
