#include "engine/core/BlockPool.h"

#include <algorithm>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolOn = false;
#else
constexpr bool kPoolOn = true;
#endif

namespace engine {

namespace {
constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = BlockPool::kClasses;
constexpr std::size_t kRunBytes = 4096;
// Longer runs packed a class so tightly that a walk over a few objects spread among very many
// (one in a hundred updating among 100,000) got slower.
constexpr std::size_t kMostPerRun = 8;

struct FreeBlock {
    FreeBlock* next;
};
// One set of lists per thread: a block freed on another thread simply serves that thread next.
thread_local FreeBlock* g_free[kClasses] = {};
thread_local std::size_t g_freeCount[kClasses] = {};
thread_local BlockPool::Tally* g_tally = nullptr;

void Push(std::size_t c, void* block) {
    auto* b = static_cast<FreeBlock*>(block);
    b->next = g_free[c];
    g_free[c] = b;
    ++g_freeCount[c];
}

// Adds `count` blocks of class c to its free list, in one piece from the heap.
void Stock(std::size_t c, std::size_t count) {
    const std::size_t bytes = c * kGrain;
    auto* run = static_cast<unsigned char*>(::operator new(bytes* count));
    for (std::size_t i = count; i-- > 0;) Push(c, run + i * bytes);
}

std::size_t ClassOf(std::size_t size) {
    return (size + kGrain - 1) / kGrain;
}
}  // namespace

void* BlockPool::Allocate(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (kPoolOn && c < kClasses) {
        if (g_tally) ++g_tally->m_taken[c];
        if (!g_free[c]) {
            // A miss takes a whole run of blocks at once, so a game that grows by a few objects
            // a turn asks the heap now and then rather than every time. Runs are never given
            // back.
            Stock(c, std::clamp<std::size_t>(kRunBytes / (c * kGrain), 4, kMostPerRun));
        }
        FreeBlock* b = g_free[c];
        g_free[c] = b->next;
        --g_freeCount[c];
        return b;
    }
    return ::operator new(size);
}

void BlockPool::Release(void* block, std::size_t size) noexcept {
    if (!block) return;
    const std::size_t c = ClassOf(size);
    if (kPoolOn && c < kClasses) {
        Push(c, block);
        return;
    }
    ::operator delete(block);
}

std::size_t BlockPool::FreeBlocks(std::size_t size) {
    const std::size_t c = ClassOf(size);
    return kPoolOn && c < kClasses ? g_freeCount[c] : 0;
}

BlockPool::Tally::Tally() : m_outer(g_tally) {
    g_tally = this;
}

BlockPool::Tally::~Tally() {
    // What an inner tally counted belongs to the outer one too.
    if (m_outer)
        for (std::size_t c = 0; c < kClasses; ++c) m_outer->m_taken[c] += m_taken[c];
    g_tally = m_outer;
}

void BlockPool::Tally::MakeRoomFor(std::size_t copies) const {
    if (!kPoolOn) return;
    for (std::size_t c = 1; c < kClasses; ++c) {
        const std::size_t wanted = m_taken[c] * copies;
        if (g_freeCount[c] < wanted) Stock(c, wanted - g_freeCount[c]);
    }
}

}  // namespace engine
