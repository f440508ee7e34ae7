#pragma once
#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

class GameObject;

// Position, Euler rotation in degrees and scale relative to the parent. The game only turns
// about the axis out of the screen, so world composition uses the z angle alone.
//
// The local values are written through setters so that a transform knows when it has moved:
// a write marks it and everything under it, and the world frame is worked out again only then.
class Transform {
public:
    explicit Transform(GameObject& owner) : m_owner(owner) {}

    const Vec3& localPosition() const { return m_localPosition; }
    const Vec3& localEulerAngles() const { return m_localEulerAngles; }
    const Vec3& localScale() const { return m_localScale; }
    void SetLocalPosition(const Vec3& v) { Write(m_localPosition, v); }
    void SetLocalEulerAngles(const Vec3& v) { Write(m_localEulerAngles, v); }
    void SetLocalScale(const Vec3& v) { Write(m_localScale, v); }
    // Turns about the axis out of the screen by so many degrees more.
    void TurnBy(float degrees) {
        SetLocalEulerAngles(m_localEulerAngles.WithZ(m_localEulerAngles.z + degrees));
    }

    Vec3 position() const;
    void SetPosition(Vec3 world);
    Vec3 eulerAngles() const;
    void SetEulerAngles(Vec3 world);
    Vec3 lossyScale() const;

    // Point conversions between this transform's local space and the world.
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;

    // Position, scale and turn in the world.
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
    WorldFrame worldFrame() const { return cachedWorldFrame(); }
    // The world frame kept from the last ask, worked out again only when this transform or a
    // parent has moved since.
    const WorldFrame& cachedWorldFrame() const { return m_moved ? WorkOutWorldFrame() : m_frame; }
    // Changes whenever the world frame is worked out anew: a key for what depends on it.
    std::uint64_t worldVersion() const {
        cachedWorldFrame();
        return m_version;
    }

    GameObject& gameObject() const { return m_owner; }
    Transform* parent() const;

private:
    friend class GameObject;  // a new parent moves the whole branch

    // Bit for bit, so that a signed zero or a NaN written anew is seen as a change, and the
    // same value written again is not.
    static bool Same(const Vec3& a, const Vec3& b);
    void Write(Vec3& field, const Vec3& v) {
        if (Same(field, v)) return;
        field = v;
        MarkMoved();
    }
    // Marks this transform and the branch under it. A moved transform's children are always
    // marked too, so the walk stops at the first one already marked.
    void MarkMoved();
    const WorldFrame& WorkOutWorldFrame() const;

    GameObject& m_owner;
    Vec3 m_localPosition{};
    Vec3 m_localEulerAngles{};
    Vec3 m_localScale = Vec3::one();
    mutable bool m_moved = true;
    mutable std::uint64_t m_version = 0;
    mutable WorldFrame m_frame;
};

}  // namespace engine
