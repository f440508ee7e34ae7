#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Shape2D.h"

namespace engine {

// A 2D trigger area on its object's layer. Every fixed step the physics world compares the
// overlapping pairs with those of the step before and calls OnTriggerEnter2D, Stay2D and
// Exit2D on every active component of both objects. A collider that is disabled, or whose
// object is deactivated, leaves the world: its contacts exit at the next step.
// Rotation is not applied to the shape nor to its offset; the game's colliders never turn.
class Collider2D : public Component {
public:
    Vec2 offset{};  // in the object's local space

    virtual Shape2D WorldShape() const = 0;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    struct Placement {
        Vec2 center;  // the offset point in the world
        Vec2 scale;   // absolute world scale
    };
    Placement WorldPlacement() const;

private:
    friend class Physics2D;
    std::uint32_t m_id = 0;       // unique for the run of the world, never reused
    std::uint32_t m_session = 0;  // counts the times it left the world
    std::uint64_t m_step = 0;     // the last step it had a proxy, at index m_proxy
    std::uint32_t m_proxy = 0;
};

}  // namespace engine
