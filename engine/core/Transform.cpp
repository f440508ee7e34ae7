/*
 * Keeps each transform's world frame lazily. A changed local value marks the branch through
 * MarkMoved, and the next ask for the frame runs WorkOutWorldFrame, which brings the parent up to
 * date first, then clears the mark and takes a new version. Frame, mark and version are mutable,
 * so even const reads may write them.
 */
#include "engine/core/Transform.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Trig.h"

namespace engine {

namespace {
// Shared by all transforms and raised before use, so 0 stays the version of a frame not yet worked
// out.
std::uint64_t g_nextVersion = 0;
}  // namespace

Transform* Transform::parent() const {
    return m_owner.parent() ? &m_owner.parent()->transform() : nullptr;
}

bool Transform::Same(const Vec3& a, const Vec3& b) {
    using std::bit_cast;
    const std::uint32_t dx = bit_cast<std::uint32_t>(a.x) ^ bit_cast<std::uint32_t>(b.x);
    const std::uint32_t dy = bit_cast<std::uint32_t>(a.y) ^ bit_cast<std::uint32_t>(b.y);
    const std::uint32_t dz = bit_cast<std::uint32_t>(a.z) ^ bit_cast<std::uint32_t>(b.z);
    return (dx | dy | dz) == 0;
}

void Transform::MarkMoved() {
    if (m_moved) return;
    m_moved = true;
    for (GameObject* child : m_owner.children()) child->transform().MarkMoved();
}

const Transform::WorldFrame& Transform::WorkOutWorldFrame() const {
    // Written field by field into the kept frame: a whole frame built aside and copied over
    // is read back in wider pieces than it was written, which stalls.
    WorldFrame& f = m_frame;
    float cosine = 1, sine = 0;
    Vec3 euler;
    if (const Transform* p = parent()) {
        // Clears the parent's mark before this one's, so no unmarked child is left under a marked
        // parent; MarkMoved's early return relies on that.
        const WorldFrame& pf = p->cachedWorldFrame();
        f.position = pf.Apply(m_localPosition);
        f.scale = {pf.scale.x * m_localScale.x, pf.scale.y * m_localScale.y,
                   pf.scale.z * m_localScale.z};
        euler = pf.euler + m_localEulerAngles;
    } else {
        f.position = m_localPosition;
        f.scale = m_localScale;
        euler = m_localEulerAngles;
    }
    if (euler.z != 0) {
        // A branch that moves without turning (the marks under the turned row) keeps its angle.
        if (std::memcmp(&euler.z, &f.euler.z, sizeof(float)) == 0) {
            cosine = f.cos;
            sine = f.sin;
        } else {
            float a = euler.z * kDeg2Rad;
            cosine = Cos(a);
            sine = Sin(a);
        }
    }
    // Written only now: the comparison above needs the old angle, the one f.cos and f.sin belong
    // to.
    f.euler = euler;
    f.cos = cosine;
    f.sin = sine;
    m_moved = false;
    m_version = ++g_nextVersion;
    return f;
}

Vec3 Transform::TransformPoint(Vec3 p) const {
    return cachedWorldFrame().Apply(p);
}

// Undoes Apply in reverse: shift, turn back, divide by scale. With the frame at (10, 0), turned 90
// degrees and scaled by 2, world (10, 4) gives d = (0, 4), turned back (4, 0), local (2, 0). An
// axis of zero scale gives 0.
Vec3 Transform::InverseTransformPoint(Vec3 w) const {
    const WorldFrame& f = cachedWorldFrame();
    Vec3 s = f.scale;
    float c = f.cos, sn = f.sin;
    Vec3 d = w - f.position;
    float x = c * d.x + sn * d.y, y = -sn * d.x + c * d.y;
    return {s.x != 0 ? x / s.x : 0, s.y != 0 ? y / s.y : 0, s.z != 0 ? d.z / s.z : 0};
}

// Needs the parent's frame alone, so this transform's own mark stays as it is.
Vec3 Transform::position() const {
    Transform* p = parent();
    return p ? p->cachedWorldFrame().Apply(m_localPosition) : m_localPosition;
}

void Transform::SetPosition(Vec3 world) {
    Transform* p = parent();
    SetLocalPosition(p ? p->InverseTransformPoint(world) : world);
}

// Angles add up per axis without wrapping: 350 under 20 reads 370.
Vec3 Transform::eulerAngles() const {
    Transform* p = parent();
    return p ? p->eulerAngles() + m_localEulerAngles : m_localEulerAngles;
}

void Transform::SetEulerAngles(Vec3 world) {
    Transform* p = parent();
    SetLocalEulerAngles(p ? world - p->eulerAngles() : world);
}

Vec3 Transform::lossyScale() const {
    Transform* p = parent();
    if (!p) return m_localScale;
    Vec3 ps = p->lossyScale();
    return {ps.x * m_localScale.x, ps.y * m_localScale.y, ps.z * m_localScale.z};
}

}  // namespace engine
