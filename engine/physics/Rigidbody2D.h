#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// A small 2D body. On each fixed step, while simulated and moving (velocity or gravity not
// zero), it takes its object's current world position, adds gravity times gravityScale to its
// velocity and moves by the velocity. Positions that code or tweens write in between stand;
// a body at rest never writes its position.
class Rigidbody2D : public Component {
public:
    float gravityScale = 1;
    float mass = 1;
    Vec2 velocity{};
    bool simulated = true;

    // Changes the velocity at once by impulse / mass.
    void AddImpulse(Vec2 impulse);

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace engine
