/*
 * Forwards calls on a handle to the pool slot it names. Lock turns the weak pool reference, index
 * and generation into a held pool and a slot; when it fails, setters and controls do nothing and
 * queries return false or zero. Settings are written straight into the slot, while playback
 * control goes through TweenPool, which keeps progress, target and callbacks consistent. Sequence
 * wraps a Tween and reuses its methods, except that steps are added through the pool.
 */
#include "engine/tween/Tween.h"

#include "engine/tween/TweenPool.h"

namespace engine {

// The result holds the pool for the caller's scope, so a callback that drops the last other
// reference cannot destroy it mid-call. Pool and slot are null together, so callers test only the
// pointer.
std::shared_ptr<TweenPool> Tween::Lock(TweenSlot*& slot) const {
    slot = nullptr;
    auto p = m_pool.lock();
    if (p) slot = p->Resolve(m_index, m_generation);
    if (!slot) p.reset();
    return p;
}

Tween& Tween::SetEase(Ease ease) {
    TweenSlot* s;
    if (auto p = Lock(s)) s->ease = ease;
    return *this;
}

Tween& Tween::SetLoops(int legs, LoopType type) {
    TweenSlot* s;
    if (auto p = Lock(s)) {
        // Any negative count is stored as -1. Zero is stored as given, and Advance still runs one
        // leg, because it tests the count after a leg ends.
        s->legs = legs < 0 ? -1 : legs;
        s->loopType = type;
    }
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    TweenSlot* s;
    // NaN fails the comparison and becomes 0, like a negative delay.
    if (auto p = Lock(s)) s->delay = seconds > 0 ? seconds : 0;
    return *this;
}

Tween& Tween::SetSpeed(float factor) {
    TweenSlot* s;
    // Stored unfiltered: Advance tests speed > 0 on each step, so a held tween goes on once a
    // later call raises it.
    if (auto p = Lock(s)) s->speed = factor;
    return *this;
}

Tween& Tween::SetKeepAlive(bool keep) {
    TweenSlot* s;
    if (auto p = Lock(s)) s->keepAlive = keep;
    return *this;
}

Tween& Tween::OnStart(TweenCallback fn) {
    TweenSlot* s;
    if (auto p = Lock(s)) s->onStart = std::move(fn);
    return *this;
}

Tween& Tween::OnUpdate(TweenCallback fn) {
    TweenSlot* s;
    if (auto p = Lock(s)) s->onUpdate = std::move(fn);
    return *this;
}

Tween& Tween::OnStepComplete(TweenCallback fn) {
    TweenSlot* s;
    if (auto p = Lock(s)) s->onStepComplete = std::move(fn);
    return *this;
}

Tween& Tween::OnComplete(TweenCallback fn) {
    TweenSlot* s;
    if (auto p = Lock(s)) s->onComplete = std::move(fn);
    return *this;
}

void Tween::Play() {
    TweenSlot* s;
    if (auto p = Lock(s)) p->Play(m_index);
}

void Tween::Pause() {
    TweenSlot* s;
    if (auto p = Lock(s)) p->Pause(m_index);
}

void Tween::Restart(bool includeDelay) {
    TweenSlot* s;
    if (auto p = Lock(s)) p->Restart(m_index, includeDelay);
}

void Tween::Rewind() {
    TweenSlot* s;
    if (auto p = Lock(s)) p->Rewind(m_index);
}

void Tween::Complete(bool withCallbacks) {
    TweenSlot* s;
    if (auto p = Lock(s)) p->Complete(m_index, withCallbacks);
}

void Tween::Kill(bool complete) {
    TweenSlot* s;
    if (auto p = Lock(s)) p->Kill(m_index, complete);
}

bool Tween::IsActive() const {
    TweenSlot* s;
    return Lock(s) != nullptr;
}

bool Tween::IsPlaying() const {
    TweenSlot* s;
    auto p = Lock(s);
    // Reaching the end leaves the playing flag set, so a completed tween that is kept alive has to
    // be ruled out separately.
    return p && s->playing && !s->complete;
}

bool Tween::IsComplete() const {
    TweenSlot* s;
    auto p = Lock(s);
    return p && s->complete;
}

int Tween::CompletedLegs() const {
    TweenSlot* s;
    auto p = Lock(s);
    return p ? s->legsDone : 0;
}

float Tween::speed() const {
    TweenSlot* s;
    auto p = Lock(s);
    return p ? s->speed : 0.0f;
}

// ---------------------------------------------------------------- sequences

Sequence& Sequence::Append(Tween step) {
    TweenSlot* s;
    // Lock checks only the sequence's own handle; the pool checks the step.
    if (auto p = m_tween.Lock(s)) p->Append(m_tween.m_index, step);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    TweenSlot* s;
    if (auto p = m_tween.Lock(s)) p->AppendInterval(m_tween.m_index, seconds);
    return *this;
}

Sequence& Sequence::SetKeepAlive(bool keep) {
    m_tween.SetKeepAlive(keep);
    return *this;
}

Sequence& Sequence::SetSpeed(float factor) {
    m_tween.SetSpeed(factor);
    return *this;
}

Sequence& Sequence::OnComplete(TweenCallback fn) {
    m_tween.OnComplete(std::move(fn));
    return *this;
}

void Sequence::Play() {
    m_tween.Play();
}
void Sequence::Pause() {
    m_tween.Pause();
}
void Sequence::Restart() {
    m_tween.Restart();
}
void Sequence::Rewind() {
    m_tween.Rewind();
}
void Sequence::Complete(bool withCallbacks) {
    m_tween.Complete(withCallbacks);
}
void Sequence::Kill(bool complete) {
    m_tween.Kill(complete);
}

}  // namespace engine
