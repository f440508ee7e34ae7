#pragma once
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Velmora::Tsubaro {

// The dealer's class-wide notification that a crazy-tap action was dealt. Subscribers are
// owned by a component; one whose component is gone is skipped, never called.
class LastTurnEvent {
public:
    using Handler = std::function<void()>;
    int Subscribe(engine::Component* owner, Handler handler) {
        m_entries.push_back({m_nextId, engine::Weak<engine::Component>(owner), std::move(handler)});
        return m_nextId++;
    }
    void Unsubscribe(int id) {
        std::erase_if(m_entries, [id](const Entry& e) { return e.id == id; });
    }
    void Invoke() {
        auto copy = m_entries;
        for (auto& e : copy)
            if (e.owner.alive()) e.handler();
    }
    void Clear() { m_entries.clear(); }
    std::size_t count() const { return m_entries.size(); }

private:
    struct Entry {
        int id;
        engine::Weak<engine::Component> owner;
        Handler handler;
    };
    std::vector<Entry> m_entries;
    int m_nextId = 1;
};

}  // namespace Velmora::Tsubaro
