#pragma once
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

class RoutineScheduler;
struct RoutineTask;

// A timed routine: a C++20 coroutine owned by a component. It may co_await NextFrame,
// WaitSeconds, WaitUntil, an HTTP request (engine/net), or another Routine (which then runs
// inside it). A throw ends the whole routine where it happened, with one line in the log:
// a routine that awaited the thrower never goes on.
//
// g++ 12 destroys twice a temporary lambda with non-trivial captures written inside a
// co_await expression: name such lambdas before awaiting them.
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        RoutineTask* task = nullptr;
        std::coroutine_handle<> continuation;
        bool finished = false;
        bool failed = false;      // ended by a throw: the whole task ends, no parent goes on
        ENGINE_POOLED_ALLOCATION  // routine frames come and go every turn
            Routine
            get_return_object() {
            return Routine(Handle::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    explicit Routine(Handle h) : m_handle(h) {}
    Routine(Routine&& o) noexcept : m_handle(o.m_handle) { o.m_handle = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    // Awaiting a routine runs it inside the awaiting one until it ends.
    bool await_ready() const noexcept { return !m_handle; }
    std::coroutine_handle<> await_suspend(Handle parent);
    void await_resume() const noexcept {}

    Handle release() {
        Handle h = m_handle;
        m_handle = {};
        return h;
    }

private:
    Handle m_handle;
};

enum class WaitKind { None, Frame, Seconds, Until };

struct RoutineTask {
    ENGINE_POOLED_ALLOCATION
    std::uint64_t id = 0;
    Component* owner = nullptr;
    Weak<Component> ownerRef;
    Routine::Handle root;
    std::coroutine_handle<> current;
    WaitKind wait = WaitKind::None;
    float seconds = 0;
    float elapsed = 0;
    void* untilCtx = nullptr;
    bool (*untilFn)(void*) = nullptr;
    std::int64_t suspendFrame = 0;
    bool running = false;
    bool stopped = false;
    bool done = false;
};

namespace detail {
template <class F>
struct WaitAwaiter {
    F set;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { set(*h.promise().task, h); }
    void await_resume() const noexcept {}
};
void Suspend(RoutineTask& task, std::coroutine_handle<> h, WaitKind kind);
// Resumes from the next frame on, at the first routine step where ready(ctx) holds; ctx must
// live in the routine's frame (an awaiter does).
void SuspendUntil(RoutineTask& task, std::coroutine_handle<> h, void* ctx, bool (*ready)(void*));
}  // namespace detail

// Resumes at the routine step of the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        detail::Suspend(*h.promise().task, h, WaitKind::Frame);
    }
    void await_resume() const noexcept {}
};

// Resumes once this many seconds of frame time have passed, and never before the next frame.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// Resumes at the first routine step, from the next frame on, where the condition holds.
// It refers to a named condition that lives in the routine's frame, and is itself trivially
// destructible, which keeps it clear of the g++ 12 double destruction of co_await temporaries.
struct WaitUntil {
    template <class F>
    explicit WaitUntil(F&& condition)
        : ctx(const_cast<void*>(static_cast<const void*>(&condition))), fn([](void* c) {
              return static_cast<bool>((*static_cast<std::remove_reference_t<F>*>(c))());
          }) {
        static_assert(std::is_lvalue_reference_v<F>,
                      "name the condition before awaiting it (g++ 12 co_await fault)");
    }
    void* ctx;
    bool (*fn)(void*);
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

class RoutineScheduler {
public:
    // Room for more routines at once than a duel runs, so that the crowded last turns start
    // theirs without growing the list.
    explicit RoutineScheduler(class Engine& engine) : m_engine(engine) {
        m_tasks.reserve(kRoomForTasks);
    }
    ~RoutineScheduler();
    RoutineHandle Start(Component* owner, Routine routine);
    void Stop(RoutineHandle handle);
    void StopAll(Component* owner);
    void ResumeFrame();  // after the updates, in start order
    bool IsRunning(RoutineHandle handle) const;
    std::size_t count() const;
    void Clear();

private:
    static constexpr std::size_t kRoomForTasks = 64;
    void Run(RoutineTask& task);
    void Kill(RoutineTask& task);
    class Engine& m_engine;
    std::vector<std::unique_ptr<RoutineTask>> m_tasks;
    std::uint64_t m_nextId = 1;
    bool m_anyFinished = false;
};

}  // namespace engine
