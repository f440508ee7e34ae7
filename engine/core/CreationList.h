#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

// Things in the order they were made, each under a key that rises with it (a serial). One
// taken out leaves a hole, and the holes are swept once they are a sixteenth of the list: a
// destroy among many costs a search, not a shift of everything made after it.
// P is a pointer type (raw or unique): an empty one marks a hole.
template <class P>
class CreationList {
    struct Slot {
        std::uint64_t key;
        P item;
    };

public:
    // Walks the live ones in order.
    class Iterator {
    public:
        using Inner = typename std::vector<Slot>::const_iterator;
        Iterator(Inner at, Inner end) : m_at(at), m_end(end) { Skip(); }
        const P& operator*() const { return m_at->item; }
        Iterator& operator++() {
            ++m_at;
            Skip();
            return *this;
        }
        bool operator==(const Iterator& o) const { return m_at == o.m_at; }

    private:
        void Skip() {
            while (m_at != m_end && !m_at->item) ++m_at;
        }
        Inner m_at, m_end;
    };

    Iterator begin() const { return {m_slots.begin(), m_slots.end()}; }
    Iterator end() const { return {m_slots.end(), m_slots.end()}; }
    std::size_t size() const { return m_slots.size() - m_holes; }
    bool empty() const { return size() == 0; }

    // The key must be above every key added before.
    void Add(std::uint64_t key, P item) { m_slots.push_back({key, std::move(item)}); }

    // Takes out the one under that key (an empty P when there is none). The list may sweep
    // its holes after, so places met by index before a take are not places after it.
    P Take(std::uint64_t key) {
        auto at = std::lower_bound(m_slots.begin(), m_slots.end(), key,
                                   [](const Slot& s, std::uint64_t k) { return s.key < k; });
        if (at == m_slots.end() || at->key != key || !at->item) return P{};
        P taken = std::move(at->item);
        at->item = P{};
        if (++m_holes * 16 >= m_slots.size()) Sweep();
        return taken;
    }

    // By place, holes included: for a walk that lets the list grow under it.
    std::size_t places() const { return m_slots.size(); }
    const P& at(std::size_t place) const { return m_slots[place].item; }

    void clear() {
        m_slots.clear();
        m_holes = 0;
    }

private:
    void Sweep() {
        std::erase_if(m_slots, [](const Slot& s) { return !s.item; });
        m_holes = 0;
    }

    std::vector<Slot> m_slots;
    std::size_t m_holes = 0;
};

}  // namespace engine
