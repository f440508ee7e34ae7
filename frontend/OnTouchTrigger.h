#pragma once
#include "engine/core/Callbacks.h"
#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"

namespace Velmora::Tsubaro {

// A tap target of the menu: a click on its object runs the responses in their wired order.
// Its object needs a graphic that catches the pointer.
class OnTouchTrigger : public engine::Component, public engine::PointerClickHandler {
public:
    engine::Callbacks m_events;

    void OnPointerClick(const engine::PointerEventData&) override { m_events.Invoke(); }
};

}  // namespace Velmora::Tsubaro
