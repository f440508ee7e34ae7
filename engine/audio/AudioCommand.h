#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace engine {

// What the main thread tells the mixer. Plain data: it crosses to the audio thread by copy.
enum class AudioCommandType : std::uint8_t {
    Start,         // instance, index = event (or source) index, flag = source
    Stop,          // instance, flag = allow fade-out
    Release,       // instance: no one holds it any more (it plays on to its end)
    SetParam,      // instance, index = local slot, value, flag = instant
    SetGlobal,     // index = global slot, value, flag = instant
    SetBusVolume,  // index = bus, value
    StopAll,       // every voice on the bus `index` and below, flag = allow fade-out
};

struct AudioCommand {
    AudioCommandType type = AudioCommandType::Start;
    std::uint8_t flag = 0;
    std::uint16_t index = 0;
    std::uint32_t instance = 0;
    float value = 0;
};

// A single-producer, single-consumer ring of fixed capacity: the main thread pushes, the audio
// thread pops. No lock, no allocation after construction.
template <class T, std::size_t Capacity>
class SpscRing {
    static_assert((Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

public:
    bool Push(const T& item) {
        const std::size_t head = m_head.load(std::memory_order_relaxed);
        if (head - m_tail.load(std::memory_order_acquire) == Capacity) return false;
        m_items[head & (Capacity - 1)] = item;
        m_head.store(head + 1, std::memory_order_release);
        return true;
    }
    bool Pop(T& out) {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail == m_head.load(std::memory_order_acquire)) return false;
        out = m_items[tail & (Capacity - 1)];
        m_tail.store(tail + 1, std::memory_order_release);
        return true;
    }
    std::size_t SizeApprox() const {
        return m_head.load(std::memory_order_acquire) - m_tail.load(std::memory_order_acquire);
    }

private:
    T m_items[Capacity];
    alignas(64) std::atomic<std::size_t> m_head{0};
    alignas(64) std::atomic<std::size_t> m_tail{0};
};

}  // namespace engine
