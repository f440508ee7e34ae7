#include "engine/physics/Physics2D.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/TriggerContact.h"

namespace engine {

namespace {
bool ValidLayer(int layer) {
    return layer >= 0 && layer < 32;
}
}  // namespace

Physics2D::Physics2D(Engine&) {
    std::fill(std::begin(m_mask), std::end(m_mask), ~std::uint32_t{0});
}

void Physics2D::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!ValidLayer(a) || !ValidLayer(b)) return;
    if (ignore) {
        m_mask[a] &= ~(std::uint32_t{1} << b);
        m_mask[b] &= ~(std::uint32_t{1} << a);
    } else {
        m_mask[a] |= std::uint32_t{1} << b;
        m_mask[b] |= std::uint32_t{1} << a;
    }
}

bool Physics2D::GetIgnoreLayerCollision(int a, int b) const {
    if (!ValidLayer(a) || !ValidLayer(b)) return true;
    return !(m_mask[a] & (std::uint32_t{1} << b));
}

void Physics2D::Add(Collider2D* c) {
    c->m_id = m_nextId++;
    m_colliders.push_back(c);
    m_orderDirty = true;
}

void Physics2D::Remove(Collider2D* c) {
    auto it = std::find(m_colliders.begin(), m_colliders.end(), c);
    if (it == m_colliders.end()) return;
    m_colliders.erase(it);
    m_orderDirty = true;
}

void Physics2D::Add(Rigidbody2D* b) {
    m_bodies.push_back(b);
}

void Physics2D::Remove(Rigidbody2D* b) {
    m_bodies.erase(std::remove(m_bodies.begin(), m_bodies.end(), b), m_bodies.end());
}

void Physics2D::FixedStep(float dt) {
    Integrate(dt);
    BuildProxies();
    FindPairs();
    Compare();
    // The lists point into m_current and m_previous, which nothing changes until the next step.
    for (const Pair* p : m_exits) Deliver(Kind::Exit, *p);
    for (const Pair* p : m_enters) Deliver(Kind::Enter, *p);
    for (const Pair* p : m_stays) Deliver(Kind::Stay, *p);
}

void Physics2D::Integrate(float dt) {
    for (Rigidbody2D* b : m_bodies) {
        if (!b->simulated || !b->isActiveAndEnabled()) continue;
        Vec2 g = gravity * b->gravityScale;
        if (g == Vec2{} && b->velocity == Vec2{}) continue;
        b->velocity = b->velocity + g * dt;
        Transform& t = b->transform();
        Vec3 p = t.position();
        t.SetPosition({p.x + b->velocity.x * dt, p.y + b->velocity.y * dt, p.z});
    }
}

// Keeps last step's order, so that the insertion sort only fixes what moved.
void Physics2D::BuildProxies() {
    if (m_orderDirty) {
        m_order.assign(m_colliders.begin(), m_colliders.end());
        m_orderDirty = false;
    }
    m_proxies.clear();
    m_scratch.clear();
    for (Collider2D* c : m_order) {
        const GameObject& o = c->gameObject();
        if (c->isActiveAndEnabled() && ValidLayer(o.layer)) {
            Shape2D s = c->WorldShape();
            m_proxies.push_back({s.minX(), s.maxX(), s.minY(), s.maxY(), m_mask[o.layer],
                                 std::uint32_t{1} << o.layer, c, &o, o.layer, s});
        } else {
            m_scratch.push_back(c);
        }
    }
    for (std::size_t i = 1; i < m_proxies.size(); ++i) {
        Proxy p = m_proxies[i];
        std::size_t j = i;
        for (; j > 0 && m_proxies[j - 1].minX > p.minX; --j) m_proxies[j] = m_proxies[j - 1];
        m_proxies[j] = p;
    }
    // Sorted active ones first, the resting ones after them.
    m_order.clear();
    for (const Proxy& p : m_proxies) m_order.push_back(p.collider);
    m_order.insert(m_order.end(), m_scratch.begin(), m_scratch.end());
}

// Sweep along x: only proxies whose x ranges overlap are tested further.
void Physics2D::FindPairs() {
    m_current.clear();
    const std::size_t n = m_proxies.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Proxy& a = m_proxies[i];
        for (std::size_t j = i + 1; j < n && m_proxies[j].minX < a.maxX; ++j) {
            const Proxy& b = m_proxies[j];
            if (a.minY >= b.maxY || b.minY >= a.maxY) continue;
            if (!(a.touches & b.layerBit) || a.object == b.object) continue;
            if (!Overlap(a.shape, b.shape)) continue;
            const Proxy& lo = a.collider->m_id < b.collider->m_id ? a : b;
            const Proxy& hi = &lo == &a ? b : a;
            m_current.push_back({(std::uint64_t{lo.collider->m_id} << 32) | hi.collider->m_id,
                                 lo.collider, hi.collider, lo.collider->m_session,
                                 hi.collider->m_session, lo.layer, hi.layer});
        }
    }
    std::sort(m_current.begin(), m_current.end(),
              [](const Pair& x, const Pair& y) { return x.key < y.key; });
}

// Both lists are sorted by key: one merge tells what began, what lasted and what ended.
void Physics2D::Compare() {
    m_exits.clear();
    m_enters.clear();
    m_stays.clear();
    std::size_t i = 0, j = 0;
    const auto& was = m_previous;
    const auto& now = m_current;
    while (i < was.size() || j < now.size()) {
        if (j == now.size() || (i < was.size() && was[i].key < now[j].key)) {
            m_exits.push_back(&was[i++]);
        } else if (i == was.size() || now[j].key < was[i].key) {
            m_enters.push_back(&now[j++]);
        } else {
            if (was[i].sessionA == now[j].sessionA && was[i].sessionB == now[j].sessionB) {
                m_stays.push_back(&now[j]);
            } else {
                m_exits.push_back(&was[i]);
                m_enters.push_back(&now[j]);
            }
            ++i;
            ++j;
        }
    }
    // The pointers stay valid: swapping vectors keeps their buffers.
    std::swap(m_current, m_previous);
}

void Physics2D::Deliver(Kind kind, const Pair& pair) {
    if (kind != Kind::Exit && !(pair.a.alive() && pair.b.alive())) return;
    DeliverTo(kind, pair.a, pair.b, pair.layerB);
    DeliverTo(kind, pair.b, pair.a, pair.layerA);
}

// Callbacks may deactivate, destroy or add anything: every step re-checks what it touches.
void Physics2D::DeliverTo(Kind kind, const Weak<Collider2D>& self, const Weak<Collider2D>& other,
                          int otherLayer) {
    for (std::size_t k = 0;; ++k) {
        Collider2D* s = self.get();
        if (!s) return;
        const auto& components = s->gameObject().components();
        if (k >= components.size()) return;
        Component* c = components[k].get();
        if (!c->isActiveAndEnabled()) continue;
        Collider2D* o = other.get();
        if (!o && kind != Kind::Exit) return;
        TriggerContact contact{o, o ? &o->gameObject() : nullptr,
                               o ? o->gameObject().layer : otherLayer};
        switch (kind) {
            case Kind::Enter:
                c->OnTriggerEnter2D(contact);
                break;
            case Kind::Stay:
                c->OnTriggerStay2D(contact);
                break;
            case Kind::Exit:
                c->OnTriggerExit2D(contact);
                break;
        }
    }
}

}  // namespace engine
