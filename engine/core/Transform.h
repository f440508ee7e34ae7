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

    // Position, scale and turn in the world, found in one walk up the parents.
    struct WorldFrame {
        Vec3 position;
        Vec3 scale;
        Vec3 euler;
        float cos = 1, sin = 0;  // of euler.z
        Vec3 Apply(Vec3 local) const {
            float x = local.x * scale.x, y = local.y * scale.y;
            return {position.x + cos * x - sin * y, position.y + sin * x + cos * y,
                    position.z + local.z * scale.z};
        }
    };
    WorldFrame worldFrame() const;

    GameObject& gameObject() const { return m_owner; }
    Transform* parent() const;

private:
    GameObject& m_owner;
};

}  // namespace engine
