#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

class AnimationSystem;

// Plays an AnimatorController on its object. It advances once a frame, after the tweens and
// before the late updates, by the engine's frame time times `speed`; transitions are taken at
// that moment, so a parameter set during an update shows in the same frame.
//
// Outputs: the current sprite name (pushed every frame to the bound sprite sink while the clip
// has sprite frames), the local scale when the clip has a scale track, and animation events.
// Events may deactivate or destroy the object, play another state or rebind: playback of the
// frame stops there and nothing of the old clip fires afterwards.
class Animator : public Component {
public:
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController* controller() const { return m_controller.get(); }

    void SetInteger(const std::string& name, int value);
    int GetInteger(const std::string& name) const;  // 0 when never set
    void SetTrigger(const std::string& name);

    // Playback rate; 0 freezes the current frame, negative counts as 0.
    float speed() const { return m_speed; }
    void SetSpeed(float value) { m_speed = value; }

    // Plays the state from its start, whatever the parameters say.
    void Play(const std::string& state);
    // Parameters and triggers cleared, back to the entry state from its start.
    void Rebind();

    const std::string& currentState() const;     // empty before the first frame
    double stateTime() const { return m_time; }  // seconds into the current clip
    const std::string& sprite() const;

    // Where the chosen sprite goes (the sprite renderer). Skipped once `owner` is gone.
    void BindSprite(std::function<void(const std::string&)> sink, Component* owner = nullptr);
    // The same, with each clip frame's name turned into a sprite once, by `resolve`; `show`
    // gets that sprite every frame (nothing while `resolve` yields null). T is the sprite type.
    // `show` is kept as it is given (not wrapped twice): it runs every frame.
    template <class T, class Show>
    void BindSpriteLookup(std::function<const T*(const std::string&)> resolve, Show show,
                          Component* owner = nullptr) {
        BindLookup(
            [r = std::move(resolve)](const std::string& name) -> const void* { return r(name); },
            [s = std::move(show)](const void* sprite) { s(static_cast<const T*>(sprite)); }, owner);
    }
    // What a named clip event calls; several bindings of one name all run, in binding order.
    void BindEvent(const std::string& function, std::function<void()> fn,
                   Component* owner = nullptr);
    template <class T>
    void BindEvent(const std::string& function, T* target, void (T::*method)()) {
        BindEvent(
            function, [target, method] { (target->*method)(); }, target);
    }

    // One frame of playback; called by the animation system.
    void Tick(float deltaTime);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    ~Animator() override;

private:
    // Lives on the stack while the animator plays: told when the animator is freed under it,
    // and keeps the controllers swapped out meanwhile (their clips may still be playing).
    struct Guard {
        explicit Guard(Animator& a) : animator(&a), outer(a.m_guard) { a.m_guard = this; }
        ~Guard() {
            if (alive) animator->m_guard = outer;
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Animator* animator;
        Guard* outer;
        bool alive = true;
        std::vector<std::shared_ptr<const AnimatorController>> kept;
    };
    void BindLookup(std::function<const void*(const std::string&)> resolve,
                    std::function<void(const void*)> show, Component* owner);
    // The sprites of one clip's frames, looked up as they first show. In pool blocks: the
    // fighters that come and go each turn fill theirs anew.
    struct Resolved {
        using Sprites = std::vector<const void*, PoolAllocator<const void*>>;
        using Known = std::vector<bool, PoolAllocator<bool>>;
        const AnimationClip* clip;
        Sprites sprites;
        Known known;
        std::size_t lastFrame = 0;
        // Nothing looked up yet for the clip's frames.
        explicit Resolved(const AnimationClip* c)
            : clip(c), sprites(c->frames().size(), nullptr), known(c->frames().size(), false) {}
    };

    struct Binding {
        std::string function;
        Weak<Component> owner;
        bool hasOwner = false;
        std::function<void()> fn;
    };

    const AnimationClip* clip() const { return m_clip; }
    void ForgetShown() { m_shownClip = nullptr; }
    // The tick of a frame that enters, takes a transition, crosses an event or an end. Kept
    // apart from the common one, which stays small.
    [[gnu::noinline]] void TickThroughChanges(double amount);
    void Enter(int state);
    void EnterFromEntry();
    void TakeTransition();
    // Returns false when playback must stop for this frame.
    bool Advance(double amount);
    bool FireEvents(const AnimationClip& c, double from, double to, bool includeEnd) {
        return !c.MayHaveEventsIn(from, to) || FireEventsIn(c.events(), from, to, includeEnd);
    }
    bool FireEventsIn(const std::vector<AnimationEvent>& events, double from, double to,
                      bool includeEnd);
    bool Fire(const AnimationEvent& e);
    void Output();
    // Makes the per-clip room for the controller and sprite lookup bound.
    void Prepare();

    // What a steady frame reads, side by side: a tick that only moves the clip on touches
    // little beyond these.
    const AnimationClip* m_clip = nullptr;  // of the current state
    double m_time = 0;
    int m_state = -1;
    float m_speed = 1;
    bool m_ended = false;
    bool m_needsEntry = true;
    bool m_selectorSettled = false;  // m_appliedValue is the selector's value as it stands
    bool m_spriteHasOwner = false;
    int m_appliedValue = 0;
    // The clip frame shown last and the times it spans: a frame within them shows it again.
    const AnimationClip* m_shownClip = nullptr;
    const void* m_shownSprite = nullptr;
    double m_shownFrom = 0;
    double m_shownTo = 0;
    std::vector<std::string> m_triggers;  // set and not yet consumed, in setting order
    std::function<void(const void*)> m_spriteShow;
    Weak<Component> m_spriteOwner;
    std::uint64_t m_lookups = 0;  // moves on whenever the known sprites are dropped

    std::shared_ptr<const AnimatorController> m_controller;
    std::vector<std::pair<std::string, int>> m_ints;
    std::deque<Binding> m_bindings;  // grows at the back only: a running callback stays put
    std::function<void(const std::string&)> m_spriteSink;
    std::function<const void*(const std::string&)> m_spriteResolve;
    std::vector<Resolved, PoolAllocator<Resolved>> m_resolved;
    std::size_t m_lastResolved = 0;
    Guard* m_guard = nullptr;
    AnimationSystem* m_system = nullptr;
    friend class AnimationSystem;
    std::size_t m_systemPlace = 0;   // in the system's list
    std::uint64_t m_generation = 0;  // changes on every entry into a state
};

}  // namespace engine
