// The global heap: every allocation of the library goes through it. Allocates with a use comment,
// prints a dump between the program's own lines, sums the heap up, catches a bad release and reads
// its facts, then lets the checks as you go find a write past a block's end.
#include <zoheap/heap.hpp>
#include <zoheap/views/stats.hpp>

#include <cstdio>
#include <cstring>
#include <exception>

int main() {
    // A block with a use comment: the dump shows whose block it is.
    auto* name = static_cast<char*>(zo::allocate_commented(24, "customer name"));
    std::strcpy(name, "Ada");
    // malloc() stands for the run time's; its blocks carry "old-style malloc()".
    void* scratch = zo::malloc(100);

    std::printf("before the dump\n");
    zo::global_heap.dump();
    std::printf("after the dump\n");

    const zo::heap_statistics s = zo::gather_statistics(zo::global_heap);
    std::printf("in use: %u blocks, %lu bytes; free: %u blocks, largest %lu bytes\n",
                unsigned{s.blocks_in_use}, static_cast<unsigned long>(s.bytes_in_use),
                unsigned{s.free_blocks}, static_cast<unsigned long>(s.largest_free));

    zo::free(scratch);
    zo::release_plain(name);
    try {
        zo::release_plain(name); // released twice
    } catch (const std::exception& e) {
        // what(): the report's text and, below it, what the heap found at the pointer.
        std::printf("%s\n", e.what());
    }

    // Checks as you go: from here every operation first verifies the whole heap.
    zo::global_heap.check_every(1);
    auto* code = static_cast<char*>(zo::allocate_commented(6, "code"));
    void* next = zo::allocate_commented(10, "next");
    std::strcpy(code, "ABCDEFG"); // 8 bytes into a block of 6: over the header of the next block
    try {
        zo::global_heap.set_comment(code, "code, written past its end");
    } catch (const zo::heap_check_failure& e) {
        std::printf("%s\n", e.what());
    }

    // Without the checks the release of the damaged block is refused, and the error names the
    // block below it, the likely writer past its end.
    zo::global_heap.check_every(0);
    try {
        zo::release_plain(next);
    } catch (const zo::memory_failure& e) {
        std::printf("%s\n", e.what());
        if (const zo::pointer_facts* found = e.facts(); found != nullptr && found->below) {
            std::printf("the block below is \"%s\", serial %u\n", found->below->comment,
                        unsigned{found->below->serial});
        }
    }
    return 0;
}
