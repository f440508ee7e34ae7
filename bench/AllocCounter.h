#pragma once
#include <atomic>
#include <cstddef>

namespace bench {
std::size_t AllocationsSoFar();
// While on, every allocation prints its call stack to stderr (to find the sites).
void PrintAllocationSites(bool on);
// Counts heap allocations made while it lives.
class AllocScope {
public:
    AllocScope() : m_start(AllocationsSoFar()) {}
    std::size_t count() const { return AllocationsSoFar() - m_start; }

private:
    std::size_t m_start;
};
}  // namespace bench
