#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Service.h"
#include "engine/physics/Shape2D.h"

namespace engine {

class Collider2D;
class Engine;
class GameObject;
class Rigidbody2D;

// The 2D world: moves the bodies, then finds the overlapping trigger pairs, on every fixed
// step. Contacts are reported as exits, then enters, then stays, each in the order the
// colliders were created; a collider that left the world and came back between two steps
// exits and enters again. Two colliders on one object never touch.
class Physics2D : public Service {
public:
    explicit Physics2D(Engine& engine);

    Vec2 gravity{0, -9.81f};

    // Layers 0..31; by default every layer touches every layer.
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;

    // Pairs found overlapping at the last step.
    std::size_t overlapCount() const { return m_previous.size(); }

    void FixedStep(float dt) override;

    void Add(Collider2D* collider);
    void Remove(Collider2D* collider);
    // Colliders say when they are switched on and off: a step looks only at those on.
    void SwitchedOn(Collider2D* collider);
    void SwitchedOff(Collider2D* collider);
    void Add(Rigidbody2D* body);
    void Remove(Rigidbody2D* body);

private:
    struct Proxy {
        float minX, maxX, minY, maxY;
        std::uint32_t touches;  // layer mask of what it may touch
        std::uint32_t layerBit;
        Collider2D* collider;
        const GameObject* object;
        int layer;
        Shape2D shape;
    };
    struct Pair {
        std::uint64_t key;  // lower id in the high half
        Weak<Collider2D> a, b;
        std::uint32_t sessionA, sessionB;
        int layerA, layerB;
    };
    enum class Kind { Enter, Stay, Exit };

    // A proxy's place on the grid of the broad phase.
    struct Cell {
        std::uint64_t key;
        std::uint32_t proxy;
    };

    void Integrate(float dt);
    void BuildProxies();
    void FindPairs();
    void Test(const Proxy& a, const Proxy& b);
    bool Sweep();
    void Grid();
    void Compare();
    void Deliver(Kind kind, const Pair& pair);
    static void DeliverTo(Kind kind, const Weak<Collider2D>& self, const Weak<Collider2D>& other,
                          int otherLayer);

    std::uint32_t m_mask[32];
    std::uint32_t m_nextId = 1;

    std::vector<Collider2D*> m_colliders;  // registration order
    std::vector<Collider2D*> m_on;         // those switched on, in the same order
    // Where the collider is, or would go, among those on.
    std::vector<Collider2D*>::iterator PlaceAmongOn(const Collider2D* c);
    std::vector<Proxy> m_proxies;
    // Per proxy: the cells it covers, or that it covers too many.
    struct Span {
        std::int32_t x0, y0, x1, y1;
        bool large;
    };
    std::uint64_t m_step = 0;
    std::vector<Collider2D*> m_sweep;     // last step's proxies, by their low edge on m_axis
    std::vector<std::uint32_t> m_sorted;  // this step's proxies in that order
    struct Range {
        float lo, hi, otherLo, otherHi;  // along the sweep, then across it
        std::uint32_t proxy;
    };
    std::vector<Range> m_ranges;
    int m_axis = 0;       // 0: x, 1: y
    int m_gridSteps = 0;  // steps left that go straight to the grid
    std::vector<Cell> m_cells;
    std::vector<Span> m_span;
    std::vector<std::uint32_t> m_cellStart, m_cellFill;
    std::vector<std::uint32_t> m_large;  // proxies over too many cells, tested with all
    struct Found {
        std::uint64_t key;
        std::uint32_t lo, hi;  // proxies
    };
    std::vector<Found> m_found;
    std::vector<Pair> m_current, m_previous;
    std::vector<const Pair*> m_exits, m_enters, m_stays;
    std::vector<Rigidbody2D*> m_bodies;
};

}  // namespace engine
