/*
 * Stores tweens in chunked slots and runs them. Create fills a slot and lists it in m_active;
 * Update walks that list and calls Advance, which runs the delay, start, legs and completion, or
 * hands a sequence to AdvanceSteps. Callbacks may kill, restart or create tweens, so after one has
 * run the slot is checked again before work goes on: generation reveals a reused slot, epoch a
 * jump within the same tween. The owner's life is checked too, and a tween whose owner is gone
 * ends through Discard or KillSilently.
 */
#include "engine/tween/TweenPool.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Component.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/tween/TweenTarget.h"

namespace engine {

using namespace tween_detail;

namespace {

// A leg or delay counts as run once the clock is within a millionth of its length: frame steps
// are floats, and 60 steps of 1/60 s must finish a one-second tween on the 60th frame.
double Slack(double length) {
    return length * 1e-6;
}

float NonNegative(float v) {
    return v > 0 ? v : 0;
}  // NaN too

}  // namespace

TweenPool::TweenPool(Engine& engine) : m_engine(engine) {}
TweenPool::~TweenPool() = default;

// ---------------------------------------------------------------- slots

std::uint32_t TweenPool::Allocate() {
    if (!m_free.empty()) {
        std::uint32_t i = m_free.back();
        m_free.pop_back();
        return i;
    }
    // The shift gives the capacity: one chunk holds slots 0 to 255, and the second is added when
    // m_used reaches 256.
    if (m_used == m_chunks.size() << kChunkBits) m_chunks.push_back(std::make_unique<Chunk>());
    return m_used++;
}

void TweenPool::Release(std::uint32_t i) {
    TweenSlot& s = At(i);
    // Whatever the callbacks and accessors hold is let go only once the slot is consistent,
    // in case letting go of it runs code that reaches the library.
    auto callbacks = std::make_tuple(std::move(s.onStart), std::move(s.onUpdate),
                                     std::move(s.onStepComplete), std::move(s.onComplete));
    TweenAccess access = std::move(s.access);
    std::weak_ptr<char> life = std::move(s.ownerLife);
    // Zero marks an empty handle, so a generation that wraps round goes on at 1.
    std::uint32_t generation = s.generation + 1;
    // This also puts epoch back to 0, which is why checks after a callback compare generation as
    // well.
    s = TweenSlot{};
    s.generation = generation ? generation : 1;
    m_free.push_back(i);
    --m_live;
    m_activeStale = true;
}

TweenSlot* TweenPool::Resolve(std::uint32_t index, std::uint32_t generation) {
    // At does no bounds check, so the index is tested against m_used first.
    if (generation == 0 || index >= m_used) return nullptr;
    TweenSlot& s = At(index);
    return s.live && s.generation == generation ? &s : nullptr;
}

TweenSlot* TweenPool::Resolve(const Tween& t) {
    // Index and generation alone could match an unrelated slot here when the handle comes from
    // another pool.
    if (t.m_pool.lock().get() != this) return nullptr;
    return Resolve(t.m_index, t.m_generation);
}

Tween TweenPool::Create(TweenKind kind, TweenOwner owner, const float* to, float duration) {
    const Object* id = owner.object ? static_cast<const Object*>(owner.object)
                                    : static_cast<const Object*>(owner.component);
    if (!id) {
        Debug::LogWarning("A tween needs an owner; none was given, so no tween was made");
        return {};
    }
    std::uint32_t i = Allocate();
    // A reused slot was put back to its defaults by Release, so only what differs is written; its
    // raised generation goes into the new handle.
    TweenSlot& s = At(i);
    s.live = true;
    s.owner = id;
    s.ownerObject = owner.object;
    s.ownerComponent = owner.component;
    s.ownerLife = id->LifeToken();
    s.kind = kind;
    // Four floats are read whatever the kind, so a caller that passes an array must supply all
    // four.
    if (to)
        for (int c = 0; c < 4; ++c) s.to[c] = to[c];
    s.duration = NonNegative(duration);
    // Copied at creation: a later SetDefaultEase does not reach tweens that already exist.
    s.ease = m_defaultEase;
    ++m_live;
    m_active.push_back({i, s.generation});
    // Needs the pool to be owned by a shared_ptr; otherwise the weak reference is empty and the
    // handle is dead from the start.
    return Tween(weak_from_this(), i, s.generation);
}

Sequence TweenPool::CreateSequence(TweenOwner owner) {
    return Sequence(Create(TweenKind::Sequence, owner, nullptr, 0));
}

// ---------------------------------------------------------------- the pass

void TweenPool::Update(double dt) {
    // Tweens made during the pass (by callbacks) are appended past n: they start next frame.
    const std::size_t n = m_active.size();
    for (std::size_t k = 0; k < n; ++k) {
        // Copied and reached by index, because a callback that creates a tween can make m_active
        // reallocate.
        TweenRef r = m_active[k];
        TweenSlot* s = Resolve(r.index, r.generation);
        // Steps are advanced by their sequence; running them here as well would move them twice in
        // a frame.
        if (!s || s->parent != TweenSlot::kNoParent) continue;
        // Comes before the playing test, so a paused tween whose owner is gone is discarded too.
        if (!OwnerExists(*s)) {
            Discard(r.index);
            continue;
        }
        if (s->playing && !s->complete) Advance(r.index, dt);
    }
    // Entries go stale only when a slot is freed or a tween joins a sequence.
    if (!m_activeStale) return;
    m_activeStale = false;
    // Left until after the loop, since removing entries earlier would shift those the loop has yet
    // to visit.
    std::erase_if(m_active, [this](const TweenRef& r) {
        TweenSlot* s = Resolve(r.index, r.generation);
        return !s || s->parent != TweenSlot::kNoParent;
    });
}

// Tells a caller whether it may go on with a tween after a callback has run. On false it must stop
// at once, as the slot may be free, hold a new tween or have jumped elsewhere. If the callback
// destroyed the owner, the tween is discarded here, so the caller has nothing to clean up.
bool TweenPool::StillOn(std::uint32_t i, std::uint32_t generation, std::uint32_t epoch) {
    TweenSlot& s = At(i);
    if (!s.live || s.generation != generation || s.epoch != epoch) return false;
    if (!OwnerExists(s)) {
        Discard(i);
        return false;
    }
    return true;
}

bool TweenPool::Fire(std::uint32_t i, TweenCallback TweenSlot::*which) {
    TweenSlot& s = At(i);
    if (!(s.*which)) return true;
    const std::uint32_t generation = s.generation, epoch = s.epoch;
    if (!OwnerExists(s)) {
        Discard(i);
        return false;
    }
    // Run it from outside the slot: it may kill its own tween, which frees the slot, or set a
    // new callback in its place.
    TweenCallback fn = std::move(s.*which);
    // Cleared explicitly so that the test after fn() is reliable: a callback found there was set
    // by fn itself and is kept.
    s.*which = nullptr;
    fn();
    // Epoch is left out on purpose: a restart inside fn begins a new play-through, but the
    // callback still belongs to the tween.
    if (s.live && s.generation == generation && !(s.*which)) s.*which = std::move(fn);
    return StillOn(i, generation, epoch);
}

// The flag is set before the callback, so a Restart inside OnStart can clear it and have the start
// run again. Capturing first keeps changes that OnStart makes to the target out of the start
// value.
bool TweenPool::Begin(std::uint32_t i) {
    TweenSlot& s = At(i);
    s.begun = true;
    if (!s.captured) Capture(s);
    return Fire(i, &TweenSlot::onStart);
}

// Returns the time left over once the tween ends, in the caller's time, or -1 if it is still
// running, held or stopped by a callback. Ending exactly on time gives 0, so callers test for less
// than zero. Example: dt 0.5 at speed 2 moves the clock by 1.0; with 0.8 still to run, 0.2 is over
// and 0.1 is returned.
double TweenPool::Advance(std::uint32_t i, double dt) {
    TweenSlot& s = At(i);
    const double speed = s.speed;
    if (!s.playing || s.complete || !(speed > 0)) return -1;
    double local = dt * speed;
    if (s.delayTime < s.delay) {
        s.delayTime += local;
        if (s.delayTime < s.delay - Slack(s.delay)) return -1;
        // Time past the delay goes into the first leg: a clock at 0.6 with a delay of 0.5 leaves
        // 0.1.
        local = std::max(0.0, s.delayTime - s.delay);
        s.delayTime = s.delay;
    }
    if (!s.begun && !Begin(i)) return -1;
    if (s.kind == TweenKind::Sequence) {
        double left = AdvanceSteps(i, local);
        return left < 0 ? -1 : left / speed;
    }

    s.legTime += local;
    double leftover = -1;
    // Each pass ends one leg, so a long frame can end several: with duration 1, three legs and
    // legTime 2.5, two legs end and the third stands at 0.5.
    for (;;) {
        const bool instant = !(s.duration > 0);
        if (!instant && s.legTime < s.duration - Slack(s.duration)) break;
        // Slack can end a leg just short of its duration; the max keeps that shortfall from
        // becoming negative leftover time.
        const double over = instant ? s.legTime : std::max(0.0, s.legTime - s.duration);
        const int leg = s.legsDone++;
        const bool last = s.legs >= 0 && s.legsDone >= s.legs;
        s.legTime = last ? 0 : over;
        WriteLegEnd(s, leg);
        if (last) {
            s.complete = true;
            leftover = over;
        }
        if (!Fire(i, &TweenSlot::onStepComplete)) return -1;
        // Endless legs of no length: one per frame rather than forever.
        if (last || (instant && s.legs < 0)) break;
    }
    if (!s.complete)
        WriteAt(s, s.legsDone, s.duration > 0 ? std::min(1.0, s.legTime / s.duration) : 0.0);
    if (s.onUpdate && !Fire(i, &TweenSlot::onUpdate)) return -1;  // most tweens have none
    if (!s.complete) return -1;
    if (!Fire(i, &TweenSlot::onComplete)) return -1;  // restarted or killed inside
    // A finished step keeps its slot so that the sequence can rewind and replay it; it is freed
    // with the sequence.
    if (s.parent == TweenSlot::kNoParent && !s.keepAlive) KillSilently(i);
    // The slot may already be freed here, so only locals are used, with the speed read on entry.
    return leftover / speed;
}

// Spends dt on the steps in order and passes on what each leaves: with dt 0.5 and 0.2 left in the
// current step, the next one gets 0.3 in the same frame. Returns like Advance.
double TweenPool::AdvanceSteps(std::uint32_t i, double dt) {
    TweenSlot& s = At(i);
    const std::uint32_t generation = s.generation, epoch = s.epoch;
    double remaining = dt;
    while (s.step < s.steps.size()) {
        const TweenRef r = s.steps[s.step];
        TweenSlot* c = Resolve(r.index, r.generation);
        if (c && !OwnerExists(*c)) {
            KillSilently(r.index);
            c = nullptr;
        }
        if (!c || c->complete) {  // a step killed or completed through its own handle
            ++s.step;
            continue;
        }
        double left = Advance(r.index, remaining);
        // The step's callbacks may have killed, restarted or completed the sequence, so this comes
        // before s.step is moved on.
        if (!StillOn(i, generation, epoch)) return -1;
        // A step paused through its own handle, or with its speed at zero, also gives -1 and so
        // holds up the whole sequence.
        if (left < 0) {
            // Still running, or its own callbacks stopped it: it goes on next frame.
            return -1;
        }
        remaining = left;
        ++s.step;
    }
    // A sequence without steps gets here on its first advance and completes at once.
    s.complete = true;
    if (!Fire(i, &TweenSlot::onComplete)) return -1;
    if (s.parent == TweenSlot::kNoParent && !s.keepAlive) KillSilently(i);
    return remaining;
}

// ---------------------------------------------------------------- control

void TweenPool::Play(std::uint32_t i) {
    TweenSlot& s = At(i);
    if (!s.complete) s.playing = true;
}

void TweenPool::Pause(std::uint32_t i) {
    At(i).playing = false;
}

// Leaves the captured start value alone, so a replay begins from the same place. Raising epoch
// makes an Advance or Complete further up the stack stop instead of working on with the cleared
// clocks.
void TweenPool::ResetProgress(TweenSlot& s) {
    s.delayTime = 0;
    s.legTime = 0;
    s.legsDone = 0;
    s.begun = false;
    s.complete = false;
    s.step = 0;
    ++s.epoch;
}

void TweenPool::GoToStart(std::uint32_t i, bool play, bool includeDelay) {
    TweenSlot& s = At(i);
    if (!OwnerExists(s)) {
        Discard(i);
        return;
    }
    if (s.kind == TweenKind::Sequence) {
        // Last step first, so each target ends where the earliest step that moved it found it.
        // Steps not reached in this play-through have not moved anything yet.
        for (std::size_t k = s.steps.size(); k-- > 0;) {
            TweenRef r = s.steps[k];
            TweenSlot* c = Resolve(r.index, r.generation);
            if (!c) continue;
            // With s.step at 2, steps 0 and 1 ran, and step 2 counts only once begun, as a step
            // still in its delay has written nothing. The captured flag alone would not do,
            // because it survives from earlier play-throughs.
            bool ran = k < s.step || (k == s.step && c->begun);
            if (ran && c->captured && OwnerExists(*c)) WriteStart(*c);
            ResetProgress(*c);
            // Set even for a rewind: steps move only through their sequence, whose own flag holds
            // them.
            c->playing = true;
        }
    } else if (s.captured) {
        WriteStart(s);
    }
    // Has to follow the loop above, which still reads s.step.
    ResetProgress(s);
    s.playing = play;
    if (!includeDelay) s.delayTime = s.delay;
}

void TweenPool::Restart(std::uint32_t i, bool includeDelay) {
    GoToStart(i, true, includeDelay);
}

void TweenPool::Rewind(std::uint32_t i) {
    GoToStart(i, false, true);
}

void TweenPool::Complete(std::uint32_t i, bool withCallbacks) {
    TweenSlot& s = At(i);
    if (s.complete) return;
    if (s.kind == TweenKind::Sequence) {
        CompleteSteps(i, withCallbacks);
        return;
    }
    if (!OwnerExists(s)) {
        Discard(i);
        return;
    }
    // Raised first to stop an Advance already running on this tween, then recorded so that a jump
    // made by a callback below is noticed.
    ++s.epoch;
    const std::uint32_t generation = s.generation, epoch = s.epoch;
    const bool wasBegun = s.begun;
    s.delayTime = s.delay;
    s.begun = true;
    // Needed even though the tween jumps to its end, so that a later Rewind has a start value to
    // return to.
    if (!s.captured) Capture(s);
    if (!wasBegun && withCallbacks && !Fire(i, &TweenSlot::onStart)) return;
    WriteFinal(s);
    // An endless tween has no total to jump to, so it counts one more leg: 3 becomes 4.
    s.legsDone = s.legs >= 0 ? s.legs : s.legsDone + 1;
    s.legTime = 0;
    s.complete = true;
    if (withCallbacks && !Fire(i, &TweenSlot::onComplete)) return;
    if (!StillOn(i, generation, epoch)) return;
    if (s.parent == TweenSlot::kNoParent && !s.keepAlive) KillSilently(i);
}

// Compares live, generation and epoch by hand instead of calling StillOn: Discard runs this for a
// sequence whose owner is gone, and StillOn would call Discard again from inside it.
void TweenPool::CompleteSteps(std::uint32_t i, bool withCallbacks) {
    TweenSlot& s = At(i);
    ++s.epoch;
    const std::uint32_t generation = s.generation, epoch = s.epoch;
    s.delayTime = s.delay;
    s.begun = true;
    while (s.step < s.steps.size()) {
        const TweenRef r = s.steps[s.step];
        if (TweenSlot* c = Resolve(r.index, r.generation)) {
            if (OwnerExists(*c))
                Complete(r.index, withCallbacks);
            else
                KillSilently(r.index);
        }
        // A step's callback may have ended or restarted the sequence.
        if (!s.live || s.generation != generation || s.epoch != epoch) return;
        ++s.step;
    }
    s.complete = true;
    if (withCallbacks && !Fire(i, &TweenSlot::onComplete)) return;
    if (!s.live || s.generation != generation || s.epoch != epoch) return;
    if (s.parent == TweenSlot::kNoParent && !s.keepAlive) KillSilently(i);
}

void TweenPool::Kill(std::uint32_t i, bool complete) {
    TweenSlot& s = At(i);
    const std::uint32_t generation = s.generation;
    if (complete && !s.complete) Complete(i, true);
    // Completing may have freed the slot, and a callback may have put a new tween in it, which
    // must not be killed.
    if (s.live && s.generation == generation) KillSilently(i);
}

void TweenPool::KillSilently(std::uint32_t i) {
    TweenSlot& s = At(i);
    if (!s.live) return;
    // Release wipes the slot, so the step list is moved out first and its steps are freed
    // afterwards.
    std::vector<TweenRef> steps = std::move(s.steps);
    Release(i);
    for (const TweenRef& r : steps)
        if (Resolve(r.index, r.generation)) KillSilently(r.index);
}

void TweenPool::Discard(std::uint32_t i) {
    // The owner is gone: nothing of its own may run any more. A sequence still lands
    // the steps whose targets remain on their ends, without callbacks.
    TweenSlot& s = At(i);
    if (s.kind == TweenKind::Sequence && !s.complete) {
        const std::uint32_t generation = s.generation;
        CompleteSteps(i, false);
        // Unless it is kept alive, the sequence was already freed by CompleteSteps.
        if (!s.live || s.generation != generation) return;
    }
    KillSilently(i);
}

void TweenPool::Append(std::uint32_t sequence, const Tween& step) {
    TweenSlot* c = Resolve(step);
    // Refusing sequences keeps nesting to one level, so a parent is itself a top-level tween.
    if (!c || c->kind == TweenKind::Sequence || c->parent != TweenSlot::kNoParent) {
        Debug::LogWarning("Only a live tween that is in no sequence can be appended to one");
        return;
    }
    // A tween that has already run keeps its captured start value, and the raised epoch stops an
    // Advance that is calling back into here.
    ResetProgress(*c);
    c->playing = true;
    c->parent = sequence;
    m_activeStale = true;
    At(sequence).steps.push_back({step.m_index, step.m_generation});
}

void TweenPool::AppendInterval(std::uint32_t sequence, float seconds) {
    TweenSlot& s = At(sequence);
    // The interval shares the sequence's owner, because Create refuses a tween without one.
    TweenOwner owner = s.ownerObject ? TweenOwner(s.ownerObject) : TweenOwner(s.ownerComponent);
    Tween t = Create(TweenKind::Interval, owner, nullptr, seconds);
    if (TweenSlot* c = Resolve(t)) c->ease = Ease::Linear;
    Append(sequence, t);
}

// ---------------------------------------------------------------- many at once

void TweenPool::KillAll(bool complete) {
    // The tweens alive now, oldest first; tweens made by their completions survive.
    for (const TweenRef& r : std::vector<TweenRef>(m_active)) {
        TweenSlot* s = Resolve(r.index, r.generation);
        // Steps are passed over because they are freed with their sequence.
        if (s && s->parent == TweenSlot::kNoParent) Kill(r.index, complete);
    }
}

int TweenPool::KillOwner(const Object* owner, bool complete) {
    if (!owner) return 0;
    // Collected before any kill, as completion callbacks may add to m_active during the walk.
    std::vector<TweenRef> doomed;
    for (const TweenRef& r : m_active) {
        TweenSlot* s = Resolve(r.index, r.generation);
        if (!s) continue;
        // The life check matters because a new object can sit at the address of a destroyed one
        // that a remaining tween still names.
        if (s->owner == owner && OwnerExists(*s)) doomed.push_back(r);
        for (const TweenRef& c : s->steps) {
            TweenSlot* cs = Resolve(c.index, c.generation);
            if (cs && cs->owner == owner && OwnerExists(*cs)) doomed.push_back(c);
        }
    }
    int killed = 0;
    for (const TweenRef& r : doomed) {
        // A step already freed with its sequence, or listed twice, no longer resolves and is not
        // counted again.
        if (!Resolve(r.index, r.generation)) continue;
        Kill(r.index, complete);
        ++killed;
    }
    return killed;
}

void TweenPool::Reset() {
    // Runs no tween callbacks. The slots stay allocated with raised generations, so handles from
    // before remain dead.
    KillAll(false);
    m_defaultEase = kDefaultEase;
}

}  // namespace engine
