#pragma once
#include <cstdint>

#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;
class Engine;
class Routine;
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};
struct TriggerContact;

// Base of every behaviour attached to a scene object. The engine drives the callbacks in the
// order: Awake (once, when first active), OnEnable, Start (once, before the first Update),
// Update, LateUpdate, OnDisable, OnDestroy.
class Component : public Object {
public:
    ~Component() override = default;

    GameObject& gameObject() const { return *m_gameObject; }
    Transform& transform() const;

    bool enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    // Enabled, on an active object, not destroyed: what receives updates and contacts.
    bool isActiveAndEnabled() const { return m_on && !m_destroyPending; }
    bool destroyed() const { return m_destroyPending; }

    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    virtual void Awake() {}
    virtual void OnEnable() {}
    // The bodies left to the base mark the callback as unused, so the frame stops calling it.
    virtual void Start() {}
    virtual void Update() { m_noUpdate = true; }
    virtual void LateUpdate() { m_noLateUpdate = true; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    // Trigger contacts, delivered on the fixed step.
    virtual void OnTriggerEnter2D(const TriggerContact&) {}
    virtual void OnTriggerStay2D(const TriggerContact&) {}
    virtual void OnTriggerExit2D(const TriggerContact&) {}
    // A renderer on this object stopped being visible to every camera.
    virtual void OnBecameInvisible() {}

private:
    friend class GameObject;
    friend class Engine;
    GameObject* m_gameObject = nullptr;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_on = false;  // OnEnable delivered and OnDisable not yet
    bool m_started = false;
    bool m_destroyPending = false;
    bool m_destroyDelivered = false;
    bool m_noUpdate = false;
    bool m_noLateUpdate = false;
    bool m_listensInvisible = false;
    std::uint64_t m_order = 0;  // registration order
};

}  // namespace engine
