#include "engine/core/Transform.h"

#include "engine/core/GameObject.h"

namespace engine {

Transform* Transform::parent() const {
    return m_owner.parent() ? &m_owner.parent()->transform() : nullptr;
}

Transform::WorldFrame Transform::worldFrame() const {
    WorldFrame f;
    if (Transform* p = parent()) {
        WorldFrame pf = p->worldFrame();
        f.position = pf.Apply(localPosition);
        f.scale = {pf.scale.x * localScale.x, pf.scale.y * localScale.y, pf.scale.z * localScale.z};
        f.euler = pf.euler + localEulerAngles;
    } else {
        f.position = localPosition;
        f.scale = localScale;
        f.euler = localEulerAngles;
    }
    if (f.euler.z != 0) {
        float a = f.euler.z * kDeg2Rad;
        f.cos = std::cos(a);
        f.sin = std::sin(a);
    }
    return f;
}

Vec3 Transform::TransformPoint(Vec3 p) const {
    return worldFrame().Apply(p);
}

Vec3 Transform::InverseTransformPoint(Vec3 w) const {
    WorldFrame f = worldFrame();
    Vec3 s = f.scale;
    float c = f.cos, sn = f.sin;
    Vec3 d = w - f.position;
    float x = c * d.x + sn * d.y, y = -sn * d.x + c * d.y;
    return {s.x != 0 ? x / s.x : 0, s.y != 0 ? y / s.y : 0, s.z != 0 ? d.z / s.z : 0};
}

Vec3 Transform::position() const {
    Transform* p = parent();
    return p ? p->worldFrame().Apply(localPosition) : localPosition;
}

void Transform::SetPosition(Vec3 world) {
    Transform* p = parent();
    localPosition = p ? p->InverseTransformPoint(world) : world;
}

Vec3 Transform::eulerAngles() const {
    Transform* p = parent();
    return p ? p->eulerAngles() + localEulerAngles : localEulerAngles;
}

void Transform::SetEulerAngles(Vec3 world) {
    Transform* p = parent();
    localEulerAngles = p ? world - p->eulerAngles() : world;
}

Vec3 Transform::lossyScale() const {
    Transform* p = parent();
    if (!p) return localScale;
    Vec3 ps = p->lossyScale();
    return {ps.x * localScale.x, ps.y * localScale.y, ps.z * localScale.z};
}

}  // namespace engine
