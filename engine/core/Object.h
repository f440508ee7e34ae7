#pragma once
#include <memory>

#include "engine/core/BlockPool.h"

namespace engine {

// Hands std containers and shared tokens the pool's blocks.
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}  // NOLINT: rebinding is implicit
    T* allocate(std::size_t n) { return static_cast<T*>(BlockPool::Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { BlockPool::Release(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept {
        return true;
    }
};

// Every engine object carries a life token; weak references check it, so a freed slot that
// gets reused at the same address is never mistaken for the old object.
class Object {
public:
    ENGINE_POOLED_ALLOCATION
    Object() : m_life(std::allocate_shared<char>(PoolAllocator<char>{}, 0)) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;
    std::weak_ptr<char> LifeToken() const { return m_life; }

private:
    std::shared_ptr<char> m_life;
};

template <class T>
class Weak {
public:
    Weak() = default;
    Weak(T* p) : m_ptr(p) {  // NOLINT: implicit by design
        if (p) m_life = p->LifeToken();
    }
    T* get() const { return alive() ? m_ptr : nullptr; }
    bool alive() const { return m_ptr && !m_life.expired(); }
    explicit operator bool() const { return alive(); }
    T* operator->() const { return get(); }
    T* raw() const { return m_ptr; }
    friend bool operator==(const Weak& a, const Weak& b) { return a.m_ptr == b.m_ptr; }

private:
    T* m_ptr = nullptr;
    std::weak_ptr<char> m_life;
};

}  // namespace engine
