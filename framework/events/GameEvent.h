#pragma once
#include <vector>

namespace Velmora_Utils::GameEvent {

class GameEventListener;

// A broadcast event held in a data asset; listeners hear it while their component is enabled.
class GameEvent {
public:
    // Last registered first. The count is taken once and the list is read again at every step,
    // so a listener that disables itself during the raise skips no one, and a listener that
    // registers during the raise is not called by it.
    void Raise();
    void ButtonRaise() { Raise(); }
    void RegisterListener(GameEventListener* listener);
    void UnregisterListener(GameEventListener* listener);

    std::vector<GameEventListener*> eventListeners;
};

}  // namespace Velmora_Utils::GameEvent
