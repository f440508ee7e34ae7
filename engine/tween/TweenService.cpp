/*
 * Turns requests such as a move, a fade or a shake into slots of one shared pool and hands back
 * handles to them. The factories pack the target into four floats and go through Make; those that
 * need more than that then resolve the new handle and fill in the rest of the slot. AfterRoutines
 * advances the pool by the frame time, and the kill and reset calls pass straight on to it.
 */
#include "engine/tween/TweenService.h"

#include <climits>

#include "engine/core/Engine.h"

namespace engine {

TweenService::TweenService(Engine& engine)
    : m_engine(engine), m_pool(std::make_shared<TweenPool>(engine)) {}

TweenService::~TweenService() = default;

void TweenService::AfterRoutines() {
    m_pool->Update(m_engine.deltaTime());
}

// Callers pass four floats with unused elements zero, or null for a shake, whose end value Capture
// copies from its start.
Tween TweenService::Make(TweenKind kind, TweenOwner owner, const float* to, float duration) {
    return m_pool->Create(kind, owner, to, duration);
}

Tween TweenService::Move(GameObject* o, Vec3 to, float duration) {
    const float v[4] = {to.x, to.y, to.z, 0};
    return Make(TweenKind::Position, o, v, duration);
}

// A one-channel target goes in element 0 whatever its axis, because Read and Write keep the value
// of such a kind in v[0].
Tween TweenService::MoveX(GameObject* o, float x, float duration) {
    const float v[4] = {x, 0, 0, 0};
    return Make(TweenKind::PositionX, o, v, duration);
}

Tween TweenService::MoveY(GameObject* o, float y, float duration) {
    const float v[4] = {y, 0, 0, 0};
    return Make(TweenKind::PositionY, o, v, duration);
}

Tween TweenService::LocalMove(GameObject* o, Vec3 to, float duration) {
    const float v[4] = {to.x, to.y, to.z, 0};
    return Make(TweenKind::LocalPosition, o, v, duration);
}

Tween TweenService::LocalMoveX(GameObject* o, float x, float duration) {
    const float v[4] = {x, 0, 0, 0};
    return Make(TweenKind::LocalPositionX, o, v, duration);
}

Tween TweenService::LocalMoveY(GameObject* o, float y, float duration) {
    const float v[4] = {y, 0, 0, 0};
    return Make(TweenKind::LocalPositionY, o, v, duration);
}

Tween TweenService::Scale(GameObject* o, Vec3 to, float duration) {
    const float v[4] = {to.x, to.y, to.z, 0};
    return Make(TweenKind::LocalScale, o, v, duration);
}

Tween TweenService::Scale(GameObject* o, float uniform, float duration) {
    return Scale(o, Vec3{uniform, uniform, uniform}, duration);
}

// The blend is plain arithmetic on degrees: from a start read as 350 to a target of 10, an eased
// progress of 0.5 gives 180, the long way round.
Tween TweenService::Rotate(GameObject* o, float zDegrees, float duration) {
    const float v[4] = {zDegrees, 0, 0, 0};
    return Make(TweenKind::RotationZ, o, v, duration);
}

Tween TweenService::ShakePosition(GameObject* o, float duration, float strength, int vibrato,
                                  float randomness, bool snapping, bool fadeOut) {
    Tween t = Make(TweenKind::Shake, o, nullptr, duration);
    if (TweenSlot* s = m_pool->Resolve(t)) {
        s->shake.strength = strength;
        // Takes the duration from the slot, so the segment count fits the length the pool actually
        // holds.
        s->shake.segments = ShakeSegments(s->duration, vibrato);
        s->shake.randomness = randomness;
        s->shake.fadeOut = fadeOut;
        // Drawn once at creation and kept in the slot, so that every step of this shake works from
        // the same seed.
        s->shake.seed = static_cast<std::uint32_t>(m_engine.random().Range(0, INT_MAX));
        s->snapping = snapping;
    }
    return t;
}

Tween TweenService::FloatTo(TweenOwner owner, std::function<float()> get,
                            std::function<void(float)> set, float to, float duration) {
    const float v[4] = {to, 0, 0, 0};
    Tween t = Make(TweenKind::Float, owner, v, duration);
    // The accessor type must match the kind: Read and Write fetch it with std::get, which throws
    // if the slot holds another alternative.
    if (TweenSlot* s = m_pool->Resolve(t)) s->access = FloatAccess{std::move(get), std::move(set)};
    return t;
}

Tween TweenService::Vec2To(TweenOwner owner, std::function<Vec2()> get,
                           std::function<void(Vec2)> set, Vec2 to, float duration) {
    const float v[4] = {to.x, to.y, 0, 0};
    Tween t = Make(TweenKind::Vector2, owner, v, duration);
    if (TweenSlot* s = m_pool->Resolve(t)) s->access = Vec2Access{std::move(get), std::move(set)};
    return t;
}

Tween TweenService::ColorTo(TweenOwner owner, std::function<Color()> get,
                            std::function<void(Color)> set, Color to, float duration) {
    const float v[4] = {to.r, to.g, to.b, to.a};
    Tween t = Make(TweenKind::Color, owner, v, duration);
    if (TweenSlot* s = m_pool->Resolve(t)) s->access = ColorAccess{std::move(get), std::move(set)};
    return t;
}

Tween TweenService::FadeTo(TweenOwner owner, std::function<Color()> get,
                           std::function<void(Color)> set, float alpha, float duration) {
    // The alpha sits in element 0, not in the fourth as for ColorTo, yet the accessors carry whole
    // colours because Write puts the new alpha into a colour it has just read.
    const float v[4] = {alpha, 0, 0, 0};
    Tween t = Make(TweenKind::Alpha, owner, v, duration);
    if (TweenSlot* s = m_pool->Resolve(t)) s->access = ColorAccess{std::move(get), std::move(set)};
    return t;
}

Sequence TweenService::NewSequence(TweenOwner owner) {
    return m_pool->CreateSequence(owner);
}

void TweenService::KillAll(bool complete) {
    m_pool->KillAll(complete);
}

int TweenService::Kill(TweenOwner owner, bool complete) {
    // Either kind of owner is reduced to its Object base pointer, the identity handed to the pool;
    // the object is used when it is set.
    const Object* id = owner.object ? static_cast<const Object*>(owner.object)
                                    : static_cast<const Object*>(owner.component);
    return m_pool->KillOwner(id, complete);
}

void TweenService::Reset() {
    m_pool->Reset();
}

TweenService& Tweens() {
    return Engine::Current().GetService<TweenService>();
}

}  // namespace engine
