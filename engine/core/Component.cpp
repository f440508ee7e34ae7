/*
 * Passes a component's requests on to the engine that owns its object, so none of these methods
 * work before m_gameObject is set.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/routine/Routine.h"

namespace engine {

Transform& Component::transform() const {
    return m_gameObject->transform();
}

void Component::SetEnabled(bool value) {
    if (m_enabled == value) return;
    m_enabled = value;
    Engine& e = m_gameObject->engine();
    if (value) {
        // Under an inactive object only the flag changes here, and Activate is not called.
        if (!m_destroyPending && m_gameObject->activeInHierarchy()) e.Activate(this);
    } else {
        e.Deactivate(this);
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return m_gameObject->engine().routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    m_gameObject->engine().routines().Stop(handle);
}

void Component::StopAllRoutines() {
    m_gameObject->engine().routines().StopAll(this);
}

}  // namespace engine
