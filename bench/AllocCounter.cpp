/*
 * Replaces the global operator new and delete with malloc and free versions that count each
 * allocation, and can print where it came from. Counts are read as differences between two
 * moments, so the total is never reset.
 */
#include "AllocCounter.h"

#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> g_allocs{0};
std::atomic<bool> g_sites{false};
thread_local bool t_inSite = false;

// Where allocations come from while sites are wanted: the call stacks, printed to stderr.
void NoteSite() {
    // Printing that itself allocates through new would otherwise recurse without end.
    if (t_inSite) return;
    t_inSite = true;
    void* frames[12];
    const int n = backtrace(frames, 12);
    std::fputs("--- allocation\n", stderr);
    backtrace_symbols_fd(frames + 1, n - 1, 2);
    t_inSite = false;
}
}  // namespace

namespace bench {
std::size_t AllocationsSoFar() {
    return g_allocs.load(std::memory_order_relaxed);
}
void PrintAllocationSites(bool on) {
    g_sites.store(on, std::memory_order_relaxed);
}
}  // namespace bench

void* operator new(std::size_t n) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (g_sites.load(std::memory_order_relaxed)) NoteSite();
    // malloc(0) may return null, which would look like exhausted memory.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
