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
constexpr std::size_t kClasses = 64;  // blocks up to 1 KiB
constexpr std::size_t kRunBytes = 4096;
// Longer runs packed a class so tightly that a walk over a few objects spread among very many
// (one in a hundred updating among 100,000) got slower.
constexpr std::size_t kMostPerRun = 8;

struct FreeBlock {
    FreeBlock* next;
};
// One set of lists per thread: a block freed on another thread simply serves that thread next.
thread_local FreeBlock* g_free[kClasses] = {};

std::size_t ClassOf(std::size_t size) {
    return (size + kGrain - 1) / kGrain;
}
}  // namespace

void* BlockPool::Allocate(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (kPoolOn && c < kClasses) {
        if (FreeBlock* b = g_free[c]) {
            g_free[c] = b->next;
            return b;
        }
        // A miss takes a whole run of blocks at once, so a game that grows by a few objects a
        // turn asks the heap now and then rather than every time. Runs are never given back.
        const std::size_t bytes = c * kGrain;
        const std::size_t count = std::clamp<std::size_t>(kRunBytes / bytes, 4, kMostPerRun);
        auto* run = static_cast<unsigned char*>(::operator new(bytes* count));
        for (std::size_t i = count - 1; i >= 1; --i) {
            auto* b = reinterpret_cast<FreeBlock*>(run + i * bytes);
            b->next = g_free[c];
            g_free[c] = b;
        }
        return run;
    }
    return ::operator new(size);
}

void BlockPool::Release(void* block, std::size_t size) noexcept {
    if (!block) return;
    const std::size_t c = ClassOf(size);
    if (kPoolOn && c < kClasses) {
        auto* b = static_cast<FreeBlock*>(block);
        b->next = g_free[c];
        g_free[c] = b;
        return;
    }
    ::operator delete(block);
}

}  // namespace engine
