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
        if (!m_walking) m_walk.reserve(m_entries.size());
        return m_nextId++;
    }
    void Unsubscribe(int id) {
        std::erase_if(m_entries, [id](const Entry& e) { return e.id == id; });
    }
    // Called on the list as it stood when the raise began. That copy is kept between raises,
    // so a raise asks the heap for nothing once it has grown; a raise from inside a handler
    // makes its own.
    void Invoke() {
        if (m_walking) {
            auto copy = m_entries;
            Walk(copy);
            return;
        }
        struct Walking {
            LastTurnEvent& event;
            ~Walking() {
                event.m_walk.clear();
                event.m_walking = false;
            }
        } walking{*this};
        m_walking = true;
        m_walk = m_entries;
        Walk(m_walk);
    }
    void Clear() { m_entries.clear(); }
    std::size_t count() const { return m_entries.size(); }

private:
    struct Entry {
        int id;
        engine::Weak<engine::Component> owner;
        Handler handler;
    };
    static void Walk(const std::vector<Entry>& entries) {
        for (auto& e : entries)
            if (e.owner.alive()) e.handler();
    }
    std::vector<Entry> m_entries;
    std::vector<Entry> m_walk;
    bool m_walking = false;
    int m_nextId = 1;
};

}  // namespace Velmora::Tsubaro
