#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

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

TEST(BlockPool, BlocksCarvedFromOneRunNeverOverlap) {
    // Many blocks of each class, as runs are cut: each one whole, apart from every other.
    for (std::size_t size : {16u, 48u, 1000u}) {
        std::vector<unsigned char*> blocks;
        for (int i = 0; i < 200; ++i) {
            auto* b = static_cast<unsigned char*>(BlockPool::Allocate(size));
            std::memset(b, i & 0xff, size);
            blocks.push_back(b);
        }
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks[i]) % 16, 0u);
            for (std::size_t k = 0; k < size; ++k)
                ASSERT_EQ(blocks[i][k], static_cast<unsigned char>(i & 0xff)) << size << " " << i;
        }
        for (unsigned char* b : blocks) BlockPool::Release(b, size);
    }
}

TEST(BlockPool, ATallyMakesRoomForMoreOfWhatItCountedAndNoMoreWhenAskedAgain) {
    if (!kPooled) GTEST_SKIP() << "every block goes to the heap here";
    constexpr std::size_t kSmall = 72, kLarge = 300, kCopies = 10;
    std::vector<void*> first;
    std::size_t small = 0, large = 0;
    {
        BlockPool::Tally outer;
        {
            BlockPool::Tally tally;
            first = {BlockPool::Allocate(kSmall), BlockPool::Allocate(kSmall),
                     BlockPool::Allocate(kLarge)};
            tally.MakeRoomFor(kCopies);
            small = BlockPool::FreeBlocks(kSmall);
            large = BlockPool::FreeBlocks(kLarge);
            EXPECT_GE(small, 2 * kCopies);
            EXPECT_GE(large, kCopies);
            tally.MakeRoomFor(kCopies);  // the next game's first of the kind
            EXPECT_EQ(BlockPool::FreeBlocks(kSmall), small);
            EXPECT_EQ(BlockPool::FreeBlocks(kLarge), large);
        }
        // What the inner one counted counts for the outer one too.
        outer.MakeRoomFor(kCopies);
        EXPECT_EQ(BlockPool::FreeBlocks(kSmall), small);
    }
    // The copies come out of that room: no new run joins the free blocks on the way.
    std::vector<void*> copies;
    for (std::size_t i = 0; i < 2 * kCopies; ++i) copies.push_back(BlockPool::Allocate(kSmall));
    EXPECT_EQ(BlockPool::FreeBlocks(kSmall), small - 2 * kCopies);
    for (void* b : copies) BlockPool::Release(b, kSmall);
    BlockPool::Release(first[0], kSmall);
    BlockPool::Release(first[1], kSmall);
    BlockPool::Release(first[2], kLarge);
    EXPECT_EQ(BlockPool::FreeBlocks(kSmall), small + 2);
}
