/*
 * Ties a component's enabled state to a place in a GameEvent's list: enabling registers it,
 * disabling or destroying takes it out, and a raise runs Response.
 */
#pragma once
#include "engine/core/Callbacks.h"
#include "engine/core/Component.h"
#include "framework/events/GameEvent.h"

namespace Velmora_Utils::GameEvent {

class GameEventListener : public engine::Component {
public:
    GameEvent* Event = nullptr;
    engine::Callbacks Response;

    void OnEnable() override {
        if (Event) Event->RegisterListener(this);
    }
    void OnDisable() override {
        if (Event) Event->UnregisterListener(this);
    }
    void OnDestroy() override {
        // Does nothing if OnDisable already removed it; the event must not keep a pointer to a
        // destroyed listener.
        if (Event) Event->UnregisterListener(this);
    }
    void OnEventRaised() { Response.Invoke(); }
};

}  // namespace Velmora_Utils::GameEvent
