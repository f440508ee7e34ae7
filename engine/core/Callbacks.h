#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/InlineFunction.h"
#include "engine/core/Object.h"

namespace engine {

// A response callback list as the scene wires it: each entry calls a method of a target
// component and is skipped once that component is gone. Walked by index; entries added or a
// clear asked for while it runs take effect once the walk is over, so a raise allocates
// nothing and an entry may change the list it is in.
class Callbacks {
public:
    // Held in place: a response that captures a weak handle or another callback stays off the
    // heap.
    using Fn = InlineFunction<void()>;
    void Add(Fn fn) { Push({{}, false, std::move(fn)}); }
    void Add(Component* target, Fn fn) { Push({Weak<Component>(target), true, std::move(fn)}); }
    template <class T>
    void Add(T* target, void (T::*method)()) {
        Add(static_cast<Component*>(target), [target, method] { (target->*method)(); });
    }
    void Clear() {
        if (m_depth > 0) {
            m_clearAfter = true;
            m_pending.clear();
            return;
        }
        m_entries.clear();
    }
    std::size_t size() const { return m_entries.size() + m_pending.size(); }
    void Invoke() const {
        ++m_depth;
        const std::size_t n = m_entries.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Entry& e = m_entries[i];
            if (!e.hasTarget || e.target.alive()) e.fn();
        }
        if (--m_depth == 0) Settle();
    }

private:
    struct Entry {
        Weak<Component> target;
        bool hasTarget;
        Fn fn;
    };
    void Push(Entry e) {
        if (m_depth > 0)
            m_pending.push_back(std::move(e));
        else
            m_entries.push_back(std::move(e));
    }
    void Settle() const {
        if (m_clearAfter) m_entries.clear();
        m_clearAfter = false;
        for (auto& e : m_pending) m_entries.push_back(std::move(e));
        m_pending.clear();
    }
    mutable std::vector<Entry> m_entries;
    mutable std::vector<Entry> m_pending;
    mutable int m_depth = 0;
    mutable bool m_clearAfter = false;
};

}  // namespace engine
