#pragma once
#include <memory>

namespace engine {

// Every engine object carries a life token; weak references check it, so a freed slot that
// gets reused at the same address is never mistaken for the old object.
class Object {
public:
    Object() : m_life(std::make_shared<char>(0)) {}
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
