/*
 * Keeps a list of raw listener pointers and calls them from the last to the first. Listeners add
 * and remove themselves, possibly in the middle of a raise.
 */
#include "framework/events/GameEvent.h"

#include <algorithm>

#include "framework/events/GameEventListener.h"

namespace Velmora_Utils::GameEvent {

void GameEvent::Raise() {
    const int n = static_cast<int>(eventListeners.size());
    // With A, B, C in the list, C removing itself at index 2 leaves B at 1 and A at 0, still ahead
    // of the walk.
    for (int i = n - 1; i >= 0; --i) {
        // The list may have shrunk below i while earlier responses ran.
        if (i >= static_cast<int>(eventListeners.size())) continue;
        eventListeners[static_cast<std::size_t>(i)]->OnEventRaised();
    }
}

void GameEvent::RegisterListener(GameEventListener* l) {
    // Held at most once, so one unregister is enough.
    if (std::find(eventListeners.begin(), eventListeners.end(), l) == eventListeners.end())
        eventListeners.push_back(l);
}

void GameEvent::UnregisterListener(GameEventListener* l) {
    auto it = std::find(eventListeners.begin(), eventListeners.end(), l);
    if (it != eventListeners.end()) eventListeners.erase(it);
}

}  // namespace Velmora_Utils::GameEvent
