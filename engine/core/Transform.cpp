#include "engine/core/Transform.h"

#include "engine/core/GameObject.h"

namespace engine {

Transform* Transform::parent() const {
    return m_owner.parent() ? &m_owner.parent()->transform() : nullptr;
}

Vec3 Transform::TransformPoint(Vec3 p) const {
    Vec3 s = lossyScale();
    float a = eulerAngles().z * kDeg2Rad;
    float c = std::cos(a), sn = std::sin(a);
    Vec3 o = position();
    float x = p.x * s.x, y = p.y * s.y;
    return {o.x + c * x - sn * y, o.y + sn * x + c * y, o.z + p.z * s.z};
}

Vec3 Transform::InverseTransformPoint(Vec3 w) const {
    Vec3 s = lossyScale();
    float a = eulerAngles().z * kDeg2Rad;
    float c = std::cos(a), sn = std::sin(a);
    Vec3 d = w - position();
    float x = c * d.x + sn * d.y, y = -sn * d.x + c * d.y;
    return {s.x != 0 ? x / s.x : 0, s.y != 0 ? y / s.y : 0, s.z != 0 ? d.z / s.z : 0};
}

Vec3 Transform::position() const {
    Transform* p = parent();
    return p ? p->TransformPoint(localPosition) : localPosition;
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
