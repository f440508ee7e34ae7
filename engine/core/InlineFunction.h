#pragma once
#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/core/BlockPool.h"

namespace engine {

// A callable kept for later, held in place. What the engine stores to call back (tween and
// event callbacks) mostly captures a weak handle and a value or two: more than std::function
// keeps inside, so every callback set up would ask the heap. Up to Capacity bytes live here;
// a larger callable goes to a pool block. Copies like std::function, and like it an empty one
// (also one made from an empty std::function or a null pointer) tests false.
template <class Signature, std::size_t Capacity = 48>
class InlineFunction;

namespace detail {
// Callables that may hold nothing.
template <class T>
struct MayBeEmpty : std::false_type {};
template <class S>
struct MayBeEmpty<std::function<S>> : std::true_type {};
template <class S, std::size_t C>
struct MayBeEmpty<InlineFunction<S, C>> : std::true_type {};
}  // namespace detail

template <class R, class... Args, std::size_t Capacity>
class InlineFunction<R(Args...), Capacity> {
    static_assert(Capacity >= sizeof(void*), "room for at least a pointer to a pool block");

    template <class D>
    static constexpr bool kInside =
        sizeof(D) <= Capacity &&
        alignof(D) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<D>;

    template <class D>
    static constexpr bool kCallable =
        !std::is_same_v<D, InlineFunction> && std::is_copy_constructible_v<D> &&
        std::is_invocable_r_v<R, D&, Args...>;

public:
    // Whether a callable of type F is held inside rather than in a pool block.
    template <class F>
    static constexpr bool kHeldInside = kInside<std::decay_t<F>>;

    InlineFunction() noexcept = default;
    InlineFunction(std::nullptr_t) noexcept {}  // NOLINT: implicit like std::function's

    // The self check is a constraint of its own, first: clang 14 would otherwise ask whether
    // this class is copyable while deciding whether it is.
    template <class F, class D = std::decay_t<F>>
    requires(!std::is_same_v<D, InlineFunction>) &&
        kCallable<D> InlineFunction(F&& f) {  // NOLINT: implicit like std::function's
        if (IsEmpty(f)) return;
        Emplace<D>(m_store, std::forward<F>(f));
        m_ops = &kOps<D>;
    }

    InlineFunction(const InlineFunction& other) {
        if (!other.m_ops) return;
        other.m_ops->copy(m_store, other.m_store);
        m_ops = other.m_ops;
    }
    InlineFunction(InlineFunction&& other) noexcept { Take(other); }
    ~InlineFunction() { Reset(); }

    InlineFunction& operator=(const InlineFunction& other) {
        if (this != &other) {
            InlineFunction copy(other);
            Reset();
            Take(copy);
        }
        return *this;
    }
    InlineFunction& operator=(InlineFunction&& other) noexcept {
        if (this != &other) {
            Reset();
            Take(other);
        }
        return *this;
    }
    InlineFunction& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }
    template <class F, class D = std::decay_t<F>>
    requires(!std::is_same_v<D, InlineFunction>) && kCallable<D> InlineFunction& operator=(F&& f) {
        InlineFunction made(std::forward<F>(f));
        Reset();
        Take(made);
        return *this;
    }

    explicit operator bool() const noexcept { return m_ops != nullptr; }

    R operator()(Args... args) const {
        if (!m_ops) throw std::bad_function_call();
        return m_ops->invoke(m_store, std::forward<Args>(args)...);
    }

private:
    struct Ops {
        R (*invoke)(void* store, Args&&... args);
        void (*copy)(void* to, const void* from);
        void (*move)(void* to, void* from);  // leaves 'from' destroyed
        void (*destroy)(void* store);
    };

    template <class D>
    static D& Held(void* store) {
        if constexpr (kInside<D>)
            return *std::launder(static_cast<D*>(store));
        else
            return **std::launder(static_cast<D**>(store));
    }

    template <class D>
    static R Invoke(void* store, Args&&... args) {
        if constexpr (std::is_void_v<R>)
            std::invoke(Held<D>(store), std::forward<Args>(args)...);
        else
            return std::invoke(Held<D>(store), std::forward<Args>(args)...);
    }
    // Makes a D from `source` in the store, or in a pool block the store points to.
    template <class D, class Source>
    static void Emplace(void* store, Source&& source) {
        if constexpr (kInside<D>) {
            ::new (store) D(std::forward<Source>(source));
        } else {
            void* block = BlockPool::Allocate(sizeof(D));
            try {
                ::new (block) D(std::forward<Source>(source));
            } catch (...) {
                BlockPool::Release(block, sizeof(D));
                throw;
            }
            ::new (store) D*(static_cast<D*>(block));
        }
    }
    template <class D>
    static void Copy(void* to, const void* from) {
        const D& source = Held<D>(const_cast<void*>(from));
        Emplace<D>(to, source);
    }
    template <class D>
    static void Move(void* to, void* from) {
        if constexpr (kInside<D>) {
            D& source = Held<D>(from);
            ::new (to) D(std::move(source));
            source.~D();
        } else {
            ::new (to) D*(*std::launder(static_cast<D**>(from)));  // the block changes hands
        }
    }
    template <class D>
    static void Destroy(void* store) {
        if constexpr (kInside<D>) {
            Held<D>(store).~D();
        } else {
            D* held = &Held<D>(store);
            held->~D();
            BlockPool::Release(held, sizeof(D));
        }
    }
    template <class D>
    static constexpr Ops kOps{&Invoke<D>, &Copy<D>, &Move<D>, &Destroy<D>};

    template <class D>
    static bool IsEmpty(const D& f) {
        if constexpr (std::is_pointer_v<D> || std::is_member_pointer_v<D>)
            return f == nullptr;
        else if constexpr (detail::MayBeEmpty<D>::value)
            return !f;
        else
            return false;
    }

    void Take(InlineFunction& other) noexcept {
        if (!other.m_ops) return;
        other.m_ops->move(m_store, other.m_store);
        m_ops = other.m_ops;
        other.m_ops = nullptr;
    }
    void Reset() noexcept {
        if (!m_ops) return;
        const Ops* ops = m_ops;
        m_ops = nullptr;
        ops->destroy(m_store);
    }

    const Ops* m_ops = nullptr;
    alignas(std::max_align_t) mutable unsigned char m_store[Capacity];
};

}  // namespace engine
