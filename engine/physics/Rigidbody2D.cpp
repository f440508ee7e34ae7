/*
 * Registers each body with the engine's Physics2D service when it awakes and removes it on
 * destruction; impulses become velocity changes scaled by 1 / mass.
 */
#include "engine/physics/Rigidbody2D.h"

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/physics/Physics2D.h"

namespace engine {

void Rigidbody2D::AddImpulse(Vec2 impulse) {
    // Guards the division below; the velocity stays unchanged.
    if (mass <= 0) {
        Debug::LogWarning("Rigidbody2D on '" + gameObject().name + "' has no mass");
        return;
    }
    velocity = velocity + impulse * (1 / mass);
}

void Rigidbody2D::Awake() {
    gameObject().engine().GetService<Physics2D>().Add(this);
}

void Rigidbody2D::OnDestroy() {
    if (auto* p = gameObject().engine().FindService<Physics2D>()) p->Remove(this);
}

}  // namespace engine
