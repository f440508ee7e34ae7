#pragma once
// The tween library's storage and clock. Internal: game code uses Tween, Sequence and
// TweenService.
#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "engine/core/Math.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Shake.h"
#include "engine/tween/Tween.h"

namespace engine {

class Component;
class Engine;
class GameObject;
class Object;

// The object whose life bounds a tween: a scene object or a component.
struct TweenOwner {
    TweenOwner(GameObject* o) : object(o) {}    // NOLINT: implicit by design
    TweenOwner(Component* c) : component(c) {}  // NOLINT: implicit by design
    GameObject* object = nullptr;
    Component* component = nullptr;
};

enum class TweenKind : std::uint8_t {
    Position,
    PositionX,
    PositionY,
    LocalPosition,
    LocalPositionX,
    LocalPositionY,
    LocalScale,
    RotationZ,
    Float,
    Vector2,
    Color,
    Alpha,
    Shake,  // local position
    Interval,
    Sequence,
};

struct FloatAccess {
    std::function<float()> get;
    std::function<void(float)> set;
};
struct Vec2Access {
    std::function<Vec2()> get;
    std::function<void(Vec2)> set;
};
struct ColorAccess {
    std::function<Color()> get;
    std::function<void(Color)> set;
};
using TweenAccess = std::variant<std::monostate, FloatAccess, Vec2Access, ColorAccess>;

struct TweenRef {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
};

struct TweenSlot {
    static constexpr std::uint32_t kNoParent = 0xFFFFFFFFu;

    std::uint32_t generation = 1;  // bumped when the slot is freed: old handles go dead
    std::uint32_t epoch = 0;       // bumped by every jump (restart, rewind, complete)
    bool live = false;

    // Owner: identity, and the life token checked before the target is ever touched.
    const Object* owner = nullptr;
    GameObject* ownerObject = nullptr;
    Component* ownerComponent = nullptr;
    std::weak_ptr<char> ownerLife;

    TweenKind kind = TweenKind::Interval;
    float from[4] = {};
    float to[4] = {};
    TweenAccess access;
    ShakeSpec shake;
    bool snapping = false;

    float duration = 0;
    float delay = 0;
    float speed = 1;
    int legs = 1;  // -1: endless
    LoopType loopType = LoopType::Restart;
    Ease ease = kDefaultEase;
    bool keepAlive = false;

    // Clocks in double: thousands of tiny frame steps still add up to the duration.
    double delayTime = 0;
    double legTime = 0;
    int legsDone = 0;
    bool captured = false;  // 'from' holds the start value
    bool begun = false;     // started in this play-through (after the delay)
    bool playing = true;
    bool complete = false;

    TweenCallback onStart, onUpdate, onStepComplete, onComplete;

    std::uint32_t parent = kNoParent;  // the sequence that runs this tween as a step
    std::vector<TweenRef> steps;       // a sequence's steps
    std::size_t step = 0;              // the step being played
};

class TweenPool : public std::enable_shared_from_this<TweenPool> {
public:
    explicit TweenPool(Engine& engine);
    ~TweenPool();
    TweenPool(const TweenPool&) = delete;
    TweenPool& operator=(const TweenPool&) = delete;

    // A new playing tween, advanced from the next tween pass on; an empty handle when the
    // owner is missing.
    Tween Create(TweenKind kind, TweenOwner owner, const float* to, float duration);
    Sequence CreateSequence(TweenOwner owner);
    // The live slot a handle names, or null.
    TweenSlot* Resolve(std::uint32_t index, std::uint32_t generation);
    TweenSlot* Resolve(const Tween& t);
    TweenSlot& At(std::uint32_t index) {
        return m_chunks[index >> kChunkBits]->slots[index & kChunkMask];
    }

    void Update(double dt);

    void Play(std::uint32_t i);
    void Pause(std::uint32_t i);
    void Restart(std::uint32_t i, bool includeDelay);
    void Rewind(std::uint32_t i);
    void Complete(std::uint32_t i, bool withCallbacks);
    void Kill(std::uint32_t i, bool complete);
    void Append(std::uint32_t sequence, const Tween& step);
    void AppendInterval(std::uint32_t sequence, float seconds);

    void KillAll(bool complete);
    int KillOwner(const Object* owner, bool complete);
    void Reset();

    Ease defaultEase() const { return m_defaultEase; }
    void SetDefaultEase(Ease e) { m_defaultEase = e; }
    std::size_t count() const { return m_live; }
    Engine& engine() { return m_engine; }

private:
    static constexpr std::uint32_t kChunkBits = 8;
    static constexpr std::uint32_t kChunkMask = (1u << kChunkBits) - 1;
    // Slots live in fixed chunks so that a slot never moves while its callbacks run, however
    // many tweens those callbacks create.
    struct Chunk {
        TweenSlot slots[1u << kChunkBits];
    };

    std::uint32_t Allocate();
    void Release(std::uint32_t i);
    void KillSilently(std::uint32_t i);
    void Discard(std::uint32_t i);
    bool Fire(std::uint32_t i, TweenCallback TweenSlot::*which);
    bool StillOn(std::uint32_t i, std::uint32_t generation, std::uint32_t epoch);
    double Advance(std::uint32_t i, double dt);
    double AdvanceSteps(std::uint32_t i, double dt);
    bool Begin(std::uint32_t i);
    void CompleteSteps(std::uint32_t i, bool withCallbacks);
    void GoToStart(std::uint32_t i, bool play, bool includeDelay);
    void ResetProgress(TweenSlot& s);

    Engine& m_engine;
    std::vector<std::unique_ptr<Chunk>> m_chunks;
    std::uint32_t m_used = 0;           // slots handed out at least once
    std::vector<std::uint32_t> m_free;  // freed slots, reused last-freed first
    std::vector<TweenRef> m_active;     // top-level tweens in creation order
    bool m_activeStale = false;         // m_active may name freed or sequenced tweens
    std::size_t m_live = 0;
    Ease m_defaultEase = kDefaultEase;
};

}  // namespace engine
