#pragma once
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

// A value callback list as the scene wires it (slider, toggle and input field callbacks):
// entries bound to a component are skipped once it is gone; the list is walked on a copy so
// that an entry may change it.
template <class... Args>
class CallbackList {
public:
    using Fn = std::function<void(Args...)>;
    void Add(Fn fn) { m_entries.push_back({{}, false, std::move(fn)}); }
    void Add(Component* target, Fn fn) {
        m_entries.push_back({Weak<Component>(target), true, std::move(fn)});
    }
    template <class T>
    void Add(T* target, void (T::*method)(Args...)) {
        Add(static_cast<Component*>(target),
            [target, method](Args... a) { (target->*method)(a...); });
    }
    void Clear() { m_entries.clear(); }
    std::size_t size() const { return m_entries.size(); }
    void Invoke(Args... args) const {
        auto copy = m_entries;
        for (auto& e : copy)
            if (!e.hasTarget || e.target.alive()) e.fn(args...);
    }

private:
    struct Entry {
        Weak<Component> target;
        bool hasTarget;
        Fn fn;
    };
    std::vector<Entry> m_entries;
};

}  // namespace engine
