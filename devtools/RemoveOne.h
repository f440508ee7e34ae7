#pragma once
#include "engine/core/Component.h"

namespace Velmora::Tsubaro {

// A maker row's remove button: asks the maker on the root of its hierarchy to remove row m_id.
class RemoveOne : public engine::Component {
public:
    int m_id = 0;  // the row's index in the maker's list, from 0
    void Remove();
};

}  // namespace Velmora::Tsubaro
