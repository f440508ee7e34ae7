#pragma once
#include "engine/physics/Collider2D.h"

namespace engine {

class BoxCollider2D : public Collider2D {
public:
    Vec2 size{1, 1};  // scaled by the object's world scale
    Shape2D WorldShape() const override;
};

}  // namespace engine
