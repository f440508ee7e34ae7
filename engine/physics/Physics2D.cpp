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
    // A scene's worth, so a collider switched on mid-duel asks nothing.
    m_colliders.reserve(64);
    m_on.reserve(64);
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
    if (m_on.capacity() < m_colliders.size()) m_on.reserve(m_colliders.capacity());
}

// Registration order is the order of the ids.
std::vector<Collider2D*>::iterator Physics2D::PlaceAmongOn(const Collider2D* c) {
    return std::lower_bound(
        m_on.begin(), m_on.end(), c,
        [](const Collider2D* a, const Collider2D* b) { return a->m_id < b->m_id; });
}

void Physics2D::SwitchedOn(Collider2D* c) {
    auto at = PlaceAmongOn(c);
    if (at == m_on.end() || *at != c) m_on.insert(at, c);
}

void Physics2D::SwitchedOff(Collider2D* c) {
    auto at = PlaceAmongOn(c);
    if (at != m_on.end() && *at == c) m_on.erase(at);
}

void Physics2D::Remove(Collider2D* c) {
    auto it = std::find(m_colliders.begin(), m_colliders.end(), c);
    if (it == m_colliders.end()) return;
    m_colliders.erase(it);
    SwitchedOff(c);
    // Last step's order must not keep it: it is freed after this.
    m_sweep.erase(std::remove(m_sweep.begin(), m_sweep.end(), c), m_sweep.end());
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
    ++m_step;
    for (Collider2D* c : m_on) {
        const GameObject& o = c->gameObject();
        if (!c->isActiveAndEnabled() || !ValidLayer(o.layer)) continue;
        c->m_step = m_step;
        c->m_proxy = static_cast<std::uint32_t>(m_proxies.size());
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
    const bool aLow = a.collider->m_id < b.collider->m_id;
    const Proxy& lo = aLow ? a : b;
    const Proxy& hi = aLow ? b : a;
    m_found.push_back({(std::uint64_t{lo.collider->m_id} << 32) | hi.collider->m_id,
                       static_cast<std::uint32_t>(&lo - m_proxies.data()),
                       static_cast<std::uint32_t>(&hi - m_proxies.data())});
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

// A uniform grid of cells about twice the size of an average collider: the proxies are listed
// per cell they cover, and only proxies sharing a cell are tested, each pair in the first cell
// both cover. Near N however the colliders are laid out; very large ones meet everyone.
void Physics2D::Grid() {
    const std::size_t n = m_proxies.size();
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
    m_large.clear();
    m_span.resize(n);
    std::int64_t gx0 = 0, gx1 = -1, gy0 = 0, gy1 = -1;
    std::size_t entries = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Proxy& p = m_proxies[i];
        Span& sp = m_span[i];
        std::int64_t x0, x1, y0, y1;
        if (!CellRange(p.minX, p.maxX, size, x0, x1) || !CellRange(p.minY, p.maxY, size, y0, y1) ||
            (x1 - x0 + 1) * (y1 - y0 + 1) > kMostCells) {
            m_large.push_back(static_cast<std::uint32_t>(i));
            sp.large = true;
            continue;
        }
        sp = {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
              static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1), false};
        if (gx1 < gx0) {
            gx0 = x0, gx1 = x1, gy0 = y0, gy1 = y1;
        } else {
            gx0 = std::min(gx0, x0), gx1 = std::max(gx1, x1);
            gy0 = std::min(gy0, y0), gy1 = std::max(gy1, y1);
        }
        entries += static_cast<std::size_t>((x1 - x0 + 1) * (y1 - y0 + 1));
    }
    // The proxies listed per cell: counted into place when the cells are few for the
    // entries (the usual case), else sorted by cell.
    const std::int64_t w = gx1 - gx0 + 1, h = gy1 - gy0 + 1;
    const bool dense = gx1 >= gx0 && w * h <= static_cast<std::int64_t>(4 * entries + 64);
    m_cells.clear();
    if (dense) {
        const auto cells = static_cast<std::size_t>(w * h);
        m_cellStart.assign(cells + 1, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const Span& sp = m_span[i];
            if (sp.large) continue;
            for (std::int32_t x = sp.x0; x <= sp.x1; ++x)
                for (std::int32_t y = sp.y0; y <= sp.y1; ++y)
                    ++m_cellStart[static_cast<std::size_t>((x - gx0) * h + (y - gy0)) + 1];
        }
        for (std::size_t c = 0; c < cells; ++c) m_cellStart[c + 1] += m_cellStart[c];
        m_cells.resize(entries);
        m_cellFill.assign(m_cellStart.begin(), m_cellStart.end() - 1);
        for (std::size_t i = 0; i < n; ++i) {
            const Span& sp = m_span[i];
            if (sp.large) continue;
            for (std::int32_t x = sp.x0; x <= sp.x1; ++x)
                for (std::int32_t y = sp.y0; y <= sp.y1; ++y) {
                    const auto c = static_cast<std::size_t>((x - gx0) * h + (y - gy0));
                    m_cells[m_cellFill[c]++] = {CellKey(x, y), static_cast<std::uint32_t>(i)};
                }
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            const Span& sp = m_span[i];
            if (sp.large) continue;
            for (std::int32_t x = sp.x0; x <= sp.x1; ++x)
                for (std::int32_t y = sp.y0; y <= sp.y1; ++y)
                    m_cells.push_back({CellKey(x, y), static_cast<std::uint32_t>(i)});
        }
        std::sort(m_cells.begin(), m_cells.end(),
                  [](const Cell& a, const Cell& b) { return a.key < b.key; });
    }
    for (std::size_t begin = 0; begin < m_cells.size();) {
        std::size_t end = begin + 1;
        while (end < m_cells.size() && m_cells[end].key == m_cells[begin].key) ++end;
        for (std::size_t i = begin; i + 1 < end; ++i) {
            const std::uint32_t a = m_cells[i].proxy;
            const Span& sa = m_span[a];
            for (std::size_t j = i + 1; j < end; ++j) {
                const std::uint32_t b = m_cells[j].proxy;
                const Span& sb = m_span[b];
                // Met once, in the first cell both cover.
                if (CellKey(std::max(sa.x0, sb.x0), std::max(sa.y0, sb.y0)) != m_cells[begin].key)
                    continue;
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
            if (m_span[b].large && b < a) continue;
            Test(m_proxies[a], m_proxies[b]);
        }
    }
}

namespace {
constexpr std::size_t kSweepTestsPerProxy = 32;  // past that, the sweep gives way to the grid
constexpr int kGridStepsAfterGivingWay = 30;     // then the sweep is tried again
}  // namespace

// Sweep and prune along the axis of larger spread, in last step's order mended by an
// insertion sort: about N for still or slowly moving colliders. Each part of it has a budget
// in proportion to N; a layout that would spend more (a crowded field, a shuffle) goes to the
// grid. False when it gave way, with nothing found.
bool Physics2D::Sweep() {
    const std::size_t n = m_proxies.size();
    float lo[2] = {0, 0}, hi[2] = {0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        const Proxy& p = m_proxies[i];
        float cx = (p.minX + p.maxX) / 2, cy = (p.minY + p.maxY) / 2;
        if (i == 0) lo[0] = hi[0] = cx, lo[1] = hi[1] = cy;
        lo[0] = std::min(lo[0], cx), hi[0] = std::max(hi[0], cx);
        lo[1] = std::min(lo[1], cy), hi[1] = std::max(hi[1], cy);
    }
    const int axis = (hi[1] - lo[1]) > (hi[0] - lo[0]) ? 1 : 0;
    auto low = [axis](const Proxy& p) { return axis ? p.minY : p.minX; };
    auto high = [axis](const Proxy& p) { return axis ? p.maxY : p.maxX; };
    m_sorted.clear();
    if (axis == m_axis)
        for (Collider2D* c : m_sweep)
            if (c->m_step == m_step) m_sorted.push_back(c->m_proxy);
    const bool fresh = m_sorted.size() != n;
    if (fresh) {  // proxies came or went: start from their own order
        m_sorted.resize(n);
        for (std::size_t i = 0; i < n; ++i) m_sorted[i] = static_cast<std::uint32_t>(i);
    }
    m_axis = axis;
    std::size_t budget = kSweepTestsPerProxy * n, moves = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const std::uint32_t p = m_sorted[i];
        const float key = low(m_proxies[p]);
        std::size_t j = i;
        for (; j > 0 && low(m_proxies[m_sorted[j - 1]]) > key; --j) m_sorted[j] = m_sorted[j - 1];
        m_sorted[j] = p;
        moves += i - j;
        if (moves > budget) {
            std::sort(m_sorted.begin(), m_sorted.end(), [&](std::uint32_t a, std::uint32_t b) {
                return low(m_proxies[a]) < low(m_proxies[b]);
            });
            break;
        }
    }
    m_sweep.clear();
    for (std::uint32_t i : m_sorted) m_sweep.push_back(m_proxies[i].collider);
    // The ranges side by side in sweep order, so the inner walk reads memory in a row.
    m_ranges.clear();
    for (std::uint32_t i : m_sorted) {
        const Proxy& p = m_proxies[i];
        m_ranges.push_back({low(p), high(p), axis ? p.minX : p.minY, axis ? p.maxX : p.maxY, i});
    }
    std::size_t tests = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Range& a = m_ranges[i];
        for (std::size_t j = i + 1; j < n; ++j) {
            const Range& b = m_ranges[j];
            if (!(b.lo < a.hi)) break;
            if (++tests > budget) {
                m_found.clear();
                return false;
            }
            if (a.otherLo >= b.otherHi || b.otherLo >= a.otherHi) continue;
            Test(m_proxies[a.proxy], m_proxies[b.proxy]);
        }
    }
    return true;
}

void Physics2D::FindPairs() {
    m_current.clear();
    m_found.clear();
    const std::size_t n = m_proxies.size();
    if (n < kAllPairsBelow) {
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j) Test(m_proxies[i], m_proxies[j]);
    } else if (m_gridSteps > 0) {
        --m_gridSteps;  // the sweep gave way lately: the layout is likely still crowded
        Grid();
    } else if (!Sweep()) {
        m_gridSteps = kGridStepsAfterGivingWay;
        Grid();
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
