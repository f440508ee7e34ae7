#pragma once
#include <cstdint>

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
    // The world frame kept from the last ask, worked out again only when this transform or a
    // parent has moved since (the local values are compared, so plain field writes count).
    const WorldFrame& cachedWorldFrame() const;
    // Changes whenever the world frame is worked out anew: a key for what depends on it.
    std::uint64_t worldVersion() const {
        cachedWorldFrame();
        return m_version;
    }

    // While one is open nothing moves a transform, so each world frame is worked out once and
    // shared by the children and by every later ask (the renderer's passes).
    class FrozenScope {
    public:
        FrozenScope();
        ~FrozenScope();
        FrozenScope(const FrozenScope&) = delete;
        FrozenScope& operator=(const FrozenScope&) = delete;
    };

    GameObject& gameObject() const { return m_owner; }
    Transform* parent() const;

private:
    GameObject& m_owner;
    // The cache: the values it was worked out from, the frame, and its version.
    mutable Vec3 m_cachedPosition{}, m_cachedEuler{}, m_cachedScale{};
    mutable const Transform* m_cachedParent = nullptr;
    mutable std::uint64_t m_cachedParentVersion = 0;
    mutable std::uint64_t m_version = 0;  // 0: nothing cached yet
    mutable std::uint64_t m_frozenPass = 0;
    mutable WorldFrame m_frame;
};

}  // namespace engine
