#include "engine/core/Transform.h"

#include <bit>

#include "engine/core/GameObject.h"

namespace engine {

Transform* Transform::parent() const {
    return m_owner.parent() ? &m_owner.parent()->transform() : nullptr;
}

namespace {
int g_frozenDepth = 0;
std::uint64_t g_frozenPass = 0;
std::uint64_t g_nextVersion = 0;

// Bit for bit, so that a signed zero or a NaN written anew is seen as a change.
bool Same(const Vec3& a, const Vec3& b) {
    using std::bit_cast;
    const std::uint32_t dx = bit_cast<std::uint32_t>(a.x) ^ bit_cast<std::uint32_t>(b.x);
    const std::uint32_t dy = bit_cast<std::uint32_t>(a.y) ^ bit_cast<std::uint32_t>(b.y);
    const std::uint32_t dz = bit_cast<std::uint32_t>(a.z) ^ bit_cast<std::uint32_t>(b.z);
    return (dx | dy | dz) == 0;
}
}  // namespace

Transform::FrozenScope::FrozenScope() {
    if (g_frozenDepth++ == 0) ++g_frozenPass;
}

Transform::FrozenScope::~FrozenScope() {
    --g_frozenDepth;
}

Transform::WorldFrame Transform::worldFrame() const {
    return cachedWorldFrame();
}

const Transform::WorldFrame& Transform::cachedWorldFrame() const {
    if (g_frozenDepth > 0 && m_frozenPass == g_frozenPass && m_version != 0) return m_frame;
    const Transform* p = parent();
    const WorldFrame* pf = nullptr;
    std::uint64_t pv = 0;
    if (p) {
        pf = &p->cachedWorldFrame();
        pv = p->m_version;
    }
    m_frozenPass = g_frozenDepth > 0 ? g_frozenPass : 0;
    if (m_version != 0 && p == m_cachedParent && pv == m_cachedParentVersion &&
        Same(localPosition, m_cachedPosition) && Same(localEulerAngles, m_cachedEuler) &&
        Same(localScale, m_cachedScale))
        return m_frame;

    WorldFrame f;
    if (pf) {
        f.position = pf->Apply(localPosition);
        f.scale = {pf->scale.x * localScale.x, pf->scale.y * localScale.y,
                   pf->scale.z * localScale.z};
        f.euler = pf->euler + localEulerAngles;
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
    m_frame = f;
    m_cachedPosition = localPosition;
    m_cachedEuler = localEulerAngles;
    m_cachedScale = localScale;
    m_cachedParent = p;
    m_cachedParentVersion = pv;
    m_version = ++g_nextVersion;
    return m_frame;
}

Vec3 Transform::TransformPoint(Vec3 p) const {
    return cachedWorldFrame().Apply(p);
}

Vec3 Transform::InverseTransformPoint(Vec3 w) const {
    const WorldFrame& f = cachedWorldFrame();
    Vec3 s = f.scale;
    float c = f.cos, sn = f.sin;
    Vec3 d = w - f.position;
    float x = c * d.x + sn * d.y, y = -sn * d.x + c * d.y;
    return {s.x != 0 ? x / s.x : 0, s.y != 0 ? y / s.y : 0, s.z != 0 ? d.z / s.z : 0};
}

Vec3 Transform::position() const {
    Transform* p = parent();
    return p ? p->cachedWorldFrame().Apply(localPosition) : localPosition;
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
