#pragma once
#include <cstddef>
#include <cstdint>

namespace engine {

// Small blocks for what a turn makes and unmakes by the dozen (objects, components, routine
// frames): a freed block waits in a list by size and serves the next request of that size, so a
// steady game stops asking the heap. Blocks above the largest class go to the heap. Under
// AddressSanitizer every block goes to the heap, so a use after free is still caught.
class BlockPool {
public:
    static constexpr std::size_t kClasses = 64;  // blocks up to 1 KiB, by 16 bytes

    static void* Allocate(std::size_t size);
    static void Release(void* block, std::size_t size) noexcept;
    // Blocks waiting free for that size on this thread (0 above the largest class).
    static std::size_t FreeBlocks(std::size_t size);

    // Counts, by size, the blocks this thread takes while it lives. Made around the first of
    // a kind of thing (a mark of the register row), it tells what more of them will take.
    class Tally {
    public:
        Tally();
        ~Tally();
        Tally(const Tally&) = delete;
        Tally& operator=(const Tally&) = delete;
        // Sees that `copies` times what was counted waits free, so that many more of the
        // same are made without asking the heap. Tops up only what is missing: asked again
        // (the next game's first mark), it takes nothing more.
        void MakeRoomFor(std::size_t copies) const;

    private:
        friend class BlockPool;
        std::uint32_t m_taken[kClasses] = {};
        Tally* m_outer;
    };
};

// Gives a class (and, through a virtual destructor, every class below it) the pool's blocks.
#define ENGINE_POOLED_ALLOCATION                                          \
    static void* operator new(std::size_t size) {                         \
        return ::engine::BlockPool::Allocate(size);                       \
    }                                                                     \
    static void operator delete(void* block, std::size_t size) noexcept { \
        ::engine::BlockPool::Release(block, size);                        \
    }

}  // namespace engine
