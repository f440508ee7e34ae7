#pragma once
#include "engine/core/Math.h"

namespace engine {

class GameObject;

// Position, Euler rotation in degrees and scale relative to the parent. The game only turns
// about the axis out of the screen, so world composition uses the z angle alone.
class Transform {
public:
    explicit Transform(GameObject& owner) : m_owner(owner) {}

    Vec3 localPosition{};
    Vec3 localEulerAngles{};
    Vec3 localScale = Vec3::one();

    Vec3 position() const;
    void SetPosition(Vec3 world);
    Vec3 eulerAngles() const;
    void SetEulerAngles(Vec3 world);
    Vec3 lossyScale() const;

    // Point conversions between this transform's local space and the world.
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;

    GameObject& gameObject() const { return m_owner; }
    Transform* parent() const;

private:
    GameObject& m_owner;
};

}  // namespace engine
