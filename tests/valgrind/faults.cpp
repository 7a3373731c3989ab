// Two faults in blocks of the global heap, which Valgrind's memcheck reports at the faulting
// access once the heap announces its blocks: a write one byte past a block's end (inside the
// block's rounding, so no header is damaged) and a read inside a block after its release. Run
// under valgrind by check_faults.cmake.
//
// memcheck tells a bad address by a block near it, and takes some bytes on either side of a block
// in use for that block's own: the write's block is the region's first and the only one in use,
// and the read lies far inside the large released block after it.
#include "zoheap/global.hpp"

#include <cstddef>

namespace {

// Volatile accesses: the optimizer neither drops them nor moves them into the caller.
[[gnu::noinline]] void write_past_the_end(char* block, std::size_t size) {
    static_cast<volatile char*>(block)[size] = 'x';
}

[[gnu::noinline]] char read_the_released_block(const char* block, std::size_t at) {
    return static_cast<const volatile char*>(block)[at];
}

} // namespace

int main() {
    auto* block = static_cast<char*>(zo::global_heap.allocate(13));
    auto* released = static_cast<char*>(zo::global_heap.allocate(200));
    zo::global_heap.release(released);
    write_past_the_end(block, 13);
    const char read = read_the_released_block(released, 100);
    zo::global_heap.release(block);
    return read == 'x' ? 1 : 0;
}
