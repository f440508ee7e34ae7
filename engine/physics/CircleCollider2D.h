#pragma once
#include "engine/physics/Collider2D.h"

namespace engine {

class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;  // scaled by the larger axis of the object's world scale
    Shape2D WorldShape() const override;
};

}  // namespace engine
