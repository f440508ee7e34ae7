#include "engine/physics/Physics2D.h"

#include <algorithm>
#include <cmath>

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
}

void Physics2D::Remove(Collider2D* c) {
    auto it = std::find(m_colliders.begin(), m_colliders.end(), c);
    if (it == m_colliders.end()) return;
    m_colliders.erase(it);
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

void Physics2D::BuildProxies() {
    m_proxies.clear();
    for (Collider2D* c : m_colliders) {
        const GameObject& o = c->gameObject();
        if (!c->isActiveAndEnabled() || !ValidLayer(o.layer)) continue;
        Shape2D s = c->WorldShape();
        m_proxies.push_back({s.minX(), s.maxX(), s.minY(), s.maxY(), m_mask[o.layer],
                             std::uint32_t{1} << o.layer, c, &o, o.layer, s});
    }
}

void Physics2D::Test(const Proxy& a, const Proxy& b) {
    if (!(a.minX < b.maxX && b.minX < a.maxX)) return;
    if (a.minY >= b.maxY || b.minY >= a.maxY) return;
    if (!(a.touches & b.layerBit) || a.object == b.object) return;
    if (!Overlap(a.shape, b.shape)) return;
    const Proxy& lo = a.collider->m_id < b.collider->m_id ? a : b;
    const Proxy& hi = &lo == &a ? b : a;
    m_current.push_back({(std::uint64_t{lo.collider->m_id} << 32) | hi.collider->m_id, lo.collider,
                         hi.collider, lo.collider->m_session, hi.collider->m_session, lo.layer,
                         hi.layer});
}

namespace {
constexpr std::size_t kAllPairsBelow = 24;  // fewer proxies: every pair is tested
constexpr long kMostCells = 16;             // more cells: tested against every proxy
constexpr double kFarthestCell = 1 << 30;

bool CellRange(float lo, float hi, double size, std::int64_t& first, std::int64_t& last) {
    double a = std::floor(lo / size), b = std::floor(hi / size);
    if (!(a >= -kFarthestCell && b <= kFarthestCell && a <= b)) return false;
    first = static_cast<std::int64_t>(a);
    last = static_cast<std::int64_t>(b);
    return true;
}

std::uint64_t CellKey(std::int64_t x, std::int64_t y) {
    return (static_cast<std::uint64_t>(x + (std::int64_t{1} << 31)) << 32) |
           static_cast<std::uint32_t>(y + (std::int64_t{1} << 31));
}
}  // namespace

// A uniform grid of cells about the size of an average collider: the proxies are listed per
// cell they cover, the list sorted, and only proxies sharing a cell are tested, each pair in
// the first cell both cover. Near N log N however the colliders are laid out.
void Physics2D::FindPairs() {
    m_current.clear();
    m_found.clear();
    const std::size_t n = m_proxies.size();
    if (n < kAllPairsBelow) {
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j) Test(m_proxies[i], m_proxies[j]);
    } else {
        double extent = 0;
        std::size_t finite = 0;
        for (const Proxy& p : m_proxies) {
            double e = std::max(p.maxX - p.minX, p.maxY - p.minY);
            if (std::isfinite(e) && e > 0) {
                extent += e;
                ++finite;
            }
        }
        const double size = finite ? std::max(2 * extent / static_cast<double>(finite), 1e-6) : 1;
        m_cells.clear();
        m_large.clear();
        m_firstCell.assign(2 * n, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const Proxy& p = m_proxies[i];
            std::int64_t x0, x1, y0, y1;
            if (!CellRange(p.minX, p.maxX, size, x0, x1) ||
                !CellRange(p.minY, p.maxY, size, y0, y1) ||
                (x1 - x0 + 1) * (y1 - y0 + 1) > kMostCells) {
                m_large.push_back(static_cast<std::uint32_t>(i));
                continue;
            }
            m_firstCell[2 * i] = static_cast<std::int32_t>(x0);
            m_firstCell[2 * i + 1] = static_cast<std::int32_t>(y0);
            for (std::int64_t x = x0; x <= x1; ++x)
                for (std::int64_t y = y0; y <= y1; ++y)
                    m_cells.push_back({CellKey(x, y), static_cast<std::uint32_t>(i)});
        }
        std::sort(m_cells.begin(), m_cells.end(),
                  [](const Cell& a, const Cell& b) { return a.key < b.key; });
        for (std::size_t begin = 0; begin < m_cells.size();) {
            std::size_t end = begin + 1;
            while (end < m_cells.size() && m_cells[end].key == m_cells[begin].key) ++end;
            for (std::size_t i = begin; i < end; ++i) {
                const std::uint32_t a = m_cells[i].proxy;
                for (std::size_t j = i + 1; j < end; ++j) {
                    const std::uint32_t b = m_cells[j].proxy;
                    const std::int64_t x = std::max(m_firstCell[2 * a], m_firstCell[2 * b]);
                    const std::int64_t y = std::max(m_firstCell[2 * a + 1], m_firstCell[2 * b + 1]);
                    if (CellKey(x, y) != m_cells[begin].key) continue;  // met in another cell
                    Test(m_proxies[a], m_proxies[b]);
                }
            }
            begin = end;
        }
        // Large ones meet every other proxy once; two large ones once too.
        for (std::size_t k = 0; k < m_large.size(); ++k) {
            const std::uint32_t a = m_large[k];
            for (std::size_t i = 0; i < n; ++i) {
                const auto b = static_cast<std::uint32_t>(i);
                if (b == a) continue;
                const bool bLarge = std::binary_search(m_large.begin(), m_large.end(), b);
                if (bLarge && b < a) continue;
                Test(m_proxies[a], m_proxies[b]);
            }
        }
    }
    std::sort(m_found.begin(), m_found.end(),
              [](const Found& x, const Found& y) { return x.key < y.key; });
    for (const Found& f : m_found) {
        const Proxy& lo = m_proxies[f.lo];
        const Proxy& hi = m_proxies[f.hi];
        m_current.push_back({f.key, lo.collider, hi.collider, lo.collider->m_session,
                             hi.collider->m_session, lo.layer, hi.layer});
    }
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
