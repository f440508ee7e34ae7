#pragma once
#include <cstddef>

namespace engine {

// Small blocks for what a turn makes and unmakes by the dozen (objects, components, routine
// frames): a freed block waits in a list by size and serves the next request of that size, so a
// steady game stops asking the heap. Blocks above the largest class go to the heap. Under
// AddressSanitizer every block goes to the heap, so a use after free is still caught.
class BlockPool {
public:
    static void* Allocate(std::size_t size);
    static void Release(void* block, std::size_t size) noexcept;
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
