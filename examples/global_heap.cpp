// The global heap: every allocation of the library goes through it. Allocates with a use comment,
// prints a dump between the program's own lines, sums the heap up and catches a bad release.
#include <zoheap/except/errors.hpp>
#include <zoheap/views/stats.hpp>
#include <zoheap/zoheap/global.hpp>

#include <cstdio>
#include <cstring>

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
    } catch (const zo::error& e) {
        std::printf("caught at %s(%d): %s\n", e.file, e.line, e.text());
    }
    return 0;
}
