#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/InlineFunction.h"
#include "engine/tween/Ease.h"

namespace engine {

class TweenPool;
struct TweenSlot;

// What a tween calls back: held in place, so setting one up asks the heap for nothing.
using TweenCallback = InlineFunction<void()>;

// What a tween does at the end of each leg when it has more legs to run.

enum class LoopType {
    Restart,  // every leg runs from the start value to the end value
    Yoyo,     // legs alternate: out to the end value, then back to the start
};

// A handle to a tween of the tween library (see TweenService for how tweens are made).
//
// Handles are cheap values meant to be kept in fields. A handle names one tween by slot and
// generation; once that tween is gone (completed, killed, or its owner destroyed) every call on
// the handle does nothing and every query answers as for a dead tween. An empty handle
// (default-constructed) behaves the same.
//
// Start value ("from"): a tween takes its start value from the target when it first starts
// playing, that is at its first advance after its delay, not when it is created. The value is
// kept for the tween's whole life: Restart and Rewind go back to that captured value, and each
// leg of a restart loop starts again from it. Within a sequence each step captures when the
// step first starts, so it starts from wherever the previous step left the target.
class Tween {
public:
    Tween() = default;

    // --- settings, chainable. Ease, loops and delay are read as the tween runs, so changing
    // them after it has started takes effect from the next frame.
    Tween& SetEase(Ease ease);
    // legs: how many legs to run (yoyo of 6 = three out-and-back pulses); -1 runs without end.
    Tween& SetLoops(int legs, LoopType type = LoopType::Restart);
    Tween& SetDelay(float seconds);
    // The tween's own clock runs at frame time times this factor (delay included); it may be
    // changed at any time, also while the tween runs. Zero or less holds it where it is.
    Tween& SetSpeed(float factor);
    // Kept after completion (paused at its end) so that it can be restarted or rewound;
    // otherwise a tween dies once its completion callback has run.
    Tween& SetKeepAlive(bool keep = true);

    // --- callbacks. Each runs on the main thread inside the tween pass or inside the call that
    // causes it. A callback may do anything, also kill or restart its own tween.
    // Each time the tween starts playing from its beginning, after its delay.
    Tween& OnStart(TweenCallback fn);
    // After every advance, once the frame's value has been written.
    Tween& OnUpdate(TweenCallback fn);
    // After each completed leg, the last one too, with the target at that leg's end value.
    Tween& OnStepComplete(TweenCallback fn);
    // When the last leg ends (or on Complete); the target holds its end value.
    Tween& OnComplete(TweenCallback fn);

    // --- control
    void Play();   // resumes a paused tween; a completed one stays completed (use Restart)
    void Pause();  // holds it where it is
    // Back to the captured start value, and plays again; the delay is run again when asked.
    void Restart(bool includeDelay = true);
    // Back to the captured start value, paused.
    void Rewind();
    // Jumps to the end value and runs the completion (and the start callback of a tween that
    // had not started), unless told not to. An endless tween lands on its end value too. A tween
    // that is not kept alive then dies.
    void Complete(bool withCallbacks = true);
    // Removes the tween now, after completing it when asked.
    void Kill(bool complete = false);

    // --- queries
    bool IsActive() const;  // alive: playing, paused, or completed and kept alive
    bool IsPlaying() const;
    bool IsComplete() const;
    int CompletedLegs() const;
    float speed() const;
    explicit operator bool() const { return IsActive(); }

    friend bool operator==(const Tween& a, const Tween& b) {
        return a.m_index == b.m_index && a.m_generation == b.m_generation &&
               !a.m_pool.owner_before(b.m_pool) && !b.m_pool.owner_before(a.m_pool);
    }

private:
    friend class TweenPool;
    friend class Sequence;
    Tween(std::weak_ptr<TweenPool> pool, std::uint32_t index, std::uint32_t generation)
        : m_pool(std::move(pool)), m_index(index), m_generation(generation) {}
    // The pool, kept alive for the call, with the live slot this handle names; null when dead.
    std::shared_ptr<TweenPool> Lock(TweenSlot*& slot) const;

    std::weak_ptr<TweenPool> m_pool;
    std::uint32_t m_index = 0;
    std::uint32_t m_generation = 0;  // 0: empty
};

// A handle to a sequence: steps (tweens and intervals) played one after another, each step
// starting the moment the previous one ends, with any time left over carried into it.
//
// A sequence has an owner like every tween. Once the owner is freed the sequence is completed
// silently and discarded: every remaining step whose own target still exists lands on its end
// value, and no start, update or completion callback runs, because they belong to the owner that
// is gone. Code that wants its completion to run when it is destroyed calls Complete() or
// Kill(true) from its OnDestroy, while it still exists.
class Sequence {
public:
    Sequence() = default;

    // Takes over a tween, normally one just made (one that has run starts over): it stops
    // advancing on its own and becomes the next step; it belongs to one sequence only. Its delay,
    // loops, speed and callbacks (OnStart and OnUpdate are the step's start and update callbacks)
    // all apply within the step.
    Sequence& Append(Tween step);
    // A step that only lets time pass.
    Sequence& AppendInterval(float seconds);
    Sequence& SetKeepAlive(bool keep = true);
    Sequence& SetSpeed(float factor);
    Sequence& OnComplete(TweenCallback fn);

    void Play();
    void Pause();
    // Rewinds every step that has run, last first, so the targets are back where the first
    // step found them, and plays again from the first step.
    void Restart();
    void Rewind();
    // Runs every remaining step to its end in order (capturing, and with callbacks starting,
    // each one as it is reached), then the sequence's completion.
    void Complete(bool withCallbacks = true);
    void Kill(bool complete = false);

    bool IsActive() const { return m_tween.IsActive(); }
    bool IsPlaying() const { return m_tween.IsPlaying(); }
    bool IsComplete() const { return m_tween.IsComplete(); }
    explicit operator bool() const { return IsActive(); }

private:
    friend class TweenPool;
    explicit Sequence(Tween t) : m_tween(std::move(t)) {}
    Tween m_tween;
};

}  // namespace engine
