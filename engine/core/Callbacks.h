#pragma once
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

// A response callback list as the scene wires it: each entry calls a method of a target
// component and is skipped once that component is gone. Walked by index on a copy so that an
// entry may change the list while it runs.
class Callbacks {
public:
    void Add(std::function<void()> fn) { m_entries.push_back({{}, false, std::move(fn)}); }
    void Add(Component* target, std::function<void()> fn) {
        m_entries.push_back({Weak<Component>(target), true, std::move(fn)});
    }
    template <class T>
    void Add(T* target, void (T::*method)()) {
        Add(static_cast<Component*>(target), [target, method] { (target->*method)(); });
    }
    void Clear() { m_entries.clear(); }
    std::size_t size() const { return m_entries.size(); }
    void Invoke() const {
        auto copy = m_entries;
        for (auto& e : copy)
            if (!e.hasTarget || e.target.alive()) e.fn();
    }

private:
    struct Entry {
        Weak<Component> target;
        bool hasTarget;
        std::function<void()> fn;
    };
    std::vector<Entry> m_entries;
};

}  // namespace engine
