#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/BlockPool.h"

using engine::BlockPool;

namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;  // every block goes to the heap, where ASan watches it
#else
constexpr bool kPooled = true;
#endif
}  // namespace

TEST(BlockPool, FreedBlocksServeTheirSizeAgainAndLargeOnesGoToTheHeap) {
    // Blocks of the same class come back last freed first; other sizes never share them.
    for (std::size_t size : {24u, 40u, 200u}) {
        void* a = BlockPool::Allocate(size);
        void* b = BlockPool::Allocate(size);
        ASSERT_NE(a, b);
        std::memset(a, 0xab, size);  // the whole size is usable
        std::memset(b, 0xcd, size);
        BlockPool::Release(a, size);
        BlockPool::Release(b, size);
        void* other = BlockPool::Allocate(size + 64);
        EXPECT_NE(other, a);
        EXPECT_NE(other, b);
        void* again = BlockPool::Allocate(size);
        if (kPooled) {
            EXPECT_EQ(again, b);
        }
        BlockPool::Release(again, size);
        BlockPool::Release(other, size + 64);
    }
    void* large = BlockPool::Allocate(64 * 1024);
    std::memset(large, 0, 64 * 1024);
    BlockPool::Release(large, 64 * 1024);
    BlockPool::Release(nullptr, 32);  // like delete of a null pointer
}
