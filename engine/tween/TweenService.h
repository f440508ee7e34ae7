#pragma once
#include <cstddef>
#include <functional>
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/Service.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenPool.h"

namespace engine {

class Engine;

// The tween library of an engine: eng.GetService<TweenService>(), or Tweens() for the current
// engine.
//
// Tweens advance once per frame after the routines and before the animation, in creation order,
// by the engine's frame time (never scaled) times each tween's own speed factor. A tween made
// during the tween pass (from a callback) starts advancing the next frame; one made earlier in
// the frame advances in that frame's pass.
//
// Every tween has an owner, the scene object or component whose life bounds it. Objects are
// freed at the end of the frame they are destroyed in: until then their tweens run on, and an
// OnDestroy may still complete them. The first tween pass after the owner is freed discards its
// tweens without any further callback, and nothing ever touches an owner once it is freed.
// Getters, setters and callbacks must touch only the owner and what outlives it. A deactivated
// owner does not stop its tweens.
//
// Every factory returns a playing tween with one leg, no delay, speed 1, the default ease, and
// death on completion; the Tween handle's setters change that.
class TweenService : public Service {
public:
    explicit TweenService(Engine& engine);
    ~TweenService() override;

    void AfterRoutines() override;

    // --- transforms of a scene object (the object is the owner)
    Tween Move(GameObject* o, Vec3 to, float duration);  // world position
    Tween MoveX(GameObject* o, float x, float duration);
    Tween MoveY(GameObject* o, float y, float duration);
    Tween LocalMove(GameObject* o, Vec3 to, float duration);
    Tween LocalMoveX(GameObject* o, float x, float duration);
    Tween LocalMoveY(GameObject* o, float y, float duration);
    Tween Scale(GameObject* o, Vec3 to, float duration);  // local scale
    Tween Scale(GameObject* o, float uniform, float duration);
    // The world Euler z angle, in degrees, straight from the current angle (no wrapping).
    Tween Rotate(GameObject* o, float zDegrees, float duration);

    // A position shake about the local position held when it starts; it ends exactly there.
    // vibrato: turns per second; randomness: degrees (0..180) each turn may bend; snapping:
    // whole units only; fadeOut: the reach shrinks to nothing over the shake. The turns are drawn
    // from the engine's seeded generator when the shake is made (see ShakeOffset).
    Tween ShakePosition(GameObject* o, float duration, float strength, int vibrato = 10,
                        float randomness = 90, bool snapping = false, bool fadeOut = true);

    // --- any value, through a getter and a setter, bounded by an owner
    Tween FloatTo(TweenOwner owner, std::function<float()> get, std::function<void(float)> set,
                  float to, float duration);
    Tween Vec2To(TweenOwner owner, std::function<Vec2()> get, std::function<void(Vec2)> set,
                 Vec2 to, float duration);
    Tween ColorTo(TweenOwner owner, std::function<Color()> get, std::function<void(Color)> set,
                  Color to, float duration);
    // The alpha channel only; the colour's other channels are left as the setter finds them.
    Tween FadeTo(TweenOwner owner, std::function<Color()> get, std::function<void(Color)> set,
                 float alpha, float duration);

    // An empty sequence, playing: steps appended in the same frame run from this frame's pass.
    Sequence NewSequence(TweenOwner owner);

    // --- many at once
    void KillAll(bool complete = false);
    // Kills the tweens owned by this object (not those of its children or components);
    // returns how many.
    int Kill(TweenOwner owner, bool complete = false);
    // Kills every tween, running or paused, without callbacks, and restores the defaults.
    void Reset();
    std::size_t count() const { return m_pool->count(); }  // live tweens and sequence steps

    // The ease given to every tween made from now on that sets none of its own.
    Ease defaultEase() const { return m_pool->defaultEase(); }
    void SetDefaultEase(Ease ease) { m_pool->SetDefaultEase(ease); }

private:
    Tween Make(TweenKind kind, TweenOwner owner, const float* to, float duration);

    Engine& m_engine;
    std::shared_ptr<TweenPool> m_pool;
};

// The tween library of the current engine.
TweenService& Tweens();

}  // namespace engine
