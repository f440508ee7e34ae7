/*
 * Runs coroutines as tasks, each holding its outermost coroutine in root and the one to resume
 * next in current. Start runs a task up to its first wait; the wait records its kind and frame
 * through Suspend, and ResumeFrame later tests it and calls Run. Awaiting a Routine moves current
 * into the child, and the child's normal end hands it back to the parent. Ended tasks stay listed,
 * marked, until ResumeFrame sweeps them out.
 */
#include "engine/routine/Routine.h"

#include <algorithm>
#include <exception>

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"

namespace engine {

void Routine::promise_type::unhandled_exception() {
    // Only a failed decryption throws in the game: the routine that asked stops there.
    failed = true;
    // Rethrown only to learn its type. Both handlers swallow it, so the coroutine goes on to its
    // final suspend, where failed is read.
    try {
        throw;
    } catch (const std::exception& e) {
        Debug::LogError(std::string("Routine ended by an exception: ") + e.what());
    } catch (...) {
        Debug::LogError("Routine ended by an exception");
    }
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    p.finished = true;
    // Returning the parent's handle resumes it directly, without nesting another resume call.
    // After a throw the parent stays suspended and the task is marked done, so Run destroys the
    // root frame.
    if (p.continuation && !p.failed) {
        if (p.task) p.task->current = p.continuation;
        return p.continuation;
    }
    if (p.task) p.task->done = true;
    return std::noop_coroutine();
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (m_handle) m_handle.destroy();
        m_handle = o.m_handle;
        o.m_handle = {};
    }
    return *this;
}

Routine::~Routine() {
    if (m_handle) m_handle.destroy();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) {
    auto& p = m_handle.promise();
    // The child shares the parent's task, so a wait inside the child suspends the whole chain.
    p.task = parent.promise().task;
    p.continuation = parent;
    if (p.task) p.task->current = m_handle;
    return m_handle;
}

namespace detail {
void Suspend(RoutineTask& task, std::coroutine_handle<> h, WaitKind kind) {
    task.current = h;
    task.wait = kind;
    // ResumeFrame passes over the task until the frame count is beyond this value.
    task.suspendFrame = Engine::Current().frameCount();
}
void SuspendUntil(RoutineTask& task, std::coroutine_handle<> h, void* ctx, bool (*ready)(void*)) {
    Suspend(task, h, WaitKind::Until);
    task.untilCtx = ctx;
    task.untilFn = ready;
}
}  // namespace detail

void WaitSeconds::await_suspend(Routine::Handle h) {
    RoutineTask& t = *h.promise().task;
    detail::Suspend(t, h, WaitKind::Seconds);
    t.seconds = seconds;
    t.elapsed = 0;
}

void WaitUntil::await_suspend(Routine::Handle h) {
    detail::SuspendUntil(*h.promise().task, h, ctx, fn);
}

RoutineScheduler::~RoutineScheduler() {
    Clear();
}

void RoutineScheduler::Clear() {
    for (auto& t : m_tasks)
        if (t->root) t->root.destroy();
    m_tasks.clear();
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
    // From here the frame no longer belongs to the Routine object, so the refusal below has to
    // destroy it; later Kill or Clear does.
    Routine::Handle h = routine.release();
    if (!h) return {};
    if (!owner || !owner->isActiveAndEnabled()) {
        Debug::LogError("Coroutine couldn't be started because the component is not active");
        h.destroy();
        return {};
    }
    auto task = std::make_unique<RoutineTask>();
    task->id = m_nextId++;
    task->owner = owner;
    // The raw pointer is kept for comparing in StopAll; ResumeFrame reaches the component through
    // this weak one.
    task->ownerRef = owner;
    task->root = h;
    task->current = h;
    h.promise().task = task.get();
    // The task sits behind a unique_ptr, so this reference holds even if the routine starts others
    // and the list grows.
    RoutineTask& ref = *task;
    m_tasks.push_back(std::move(task));
    RoutineHandle handle{ref.id};
    Run(ref);  // runs at once up to its first wait
    return handle;
}

void RoutineScheduler::Run(RoutineTask& task) {
    task.running = true;
    task.wait = WaitKind::None;
    task.current.resume();
    task.running = false;
    // Also catches a routine stopped during its own run: Kill could only mark it then, and can
    // destroy its frame now.
    if (task.stopped || task.done) Kill(task);
}

void RoutineScheduler::Kill(RoutineTask& task) {
    task.stopped = true;
    m_anyFinished = true;
    if (task.running) return;  // destroyed once it suspends
    if (task.root) {
        task.root.destroy();
        // Emptied so that a later Kill or Clear does not destroy the frame twice.
        task.root = {};
    }
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    for (auto& t : m_tasks)
        if (t->id == handle.id && !t->stopped) Kill(*t);
}

void RoutineScheduler::StopAll(Component* owner) {
    for (auto& t : m_tasks)
        if (t->owner == owner && !t->stopped) Kill(*t);
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    for (auto& t : m_tasks)
        if (t->id == handle.id) return !t->stopped && !t->done;
    return false;
}

std::size_t RoutineScheduler::count() const {
    std::size_t n = 0;
    for (auto& t : m_tasks)
        if (!t->stopped && !t->done) ++n;
    return n;
}

void RoutineScheduler::ResumeFrame() {
    const std::int64_t frame = m_engine.frameCount();
    const float dt = m_engine.deltaTime();
    std::size_t n = m_tasks.size();  // routines started during this walk wait for the next frame
    for (std::size_t i = 0; i < n; ++i) {
        // Fetched by index each time, since a resumed routine may start others and move the list's
        // storage.
        RoutineTask& t = *m_tasks[i];
        if (t.stopped || t.done) continue;
        Component* owner = t.ownerRef.get();
        if (!owner || owner->destroyed()) {
            Kill(t);
            continue;
        }
        // A wait begun in frame 10 is first looked at in frame 11.
        if (t.suspendFrame >= frame) continue;
        bool ready = false;
        switch (t.wait) {
            case WaitKind::Frame:
                ready = true;
                break;
            case WaitKind::Seconds:
                // The frame that began the wait adds nothing: at 0.02 seconds a frame, a wait of
                // 0.05 ends on the third frame after it, at 0.06.
                t.elapsed += dt;
                ready = t.elapsed >= t.seconds;
                break;
            case WaitKind::Until:
                ready = !t.untilFn || t.untilFn(t.untilCtx);
                break;
            case WaitKind::None:
                ready = true;
                break;
        }
        // The condition may itself have stopped this task, and its frame would then already be
        // destroyed.
        if (ready && !t.stopped) Run(t);
    }
    // Entries are erased only after the walk, so no index shifts during it.
    if (m_anyFinished) {
        m_anyFinished = false;
        m_tasks.erase(
            std::remove_if(m_tasks.begin(), m_tasks.end(),
                           [](auto& t) { return (t->stopped || t->done) && !t->running; }),
            m_tasks.end());
    }
}

}  // namespace engine
