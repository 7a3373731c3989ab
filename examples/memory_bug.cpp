// Finding a memory bug: a heap of its own with the three guards, and three bugs, each found where
// its guard meets it, with a report that names the block.
#include <zoheap/machine/memory.hpp>
#include <zoheap/zoheap/global.hpp>
#include <zoheap/zoheap/heap_errors.hpp>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>

int main() {
    constexpr std::uint32_t region_size = 1024;
    void* block = zo::allocate_commented(region_size + 16, "bug region");
    const std::uint32_t start = (zo::machine::linear_address(block) + 15) & ~std::uint32_t{15};
    zo::zoheap_node nodes[16];
    zo::zoheap heap{};
    if (!heap.init(nodes, 16, zo::machine::far_pointer_of(start), region_size)) {
        return 1;
    }
    // A fence of 4 bytes after each request, released blocks filled, the last 8 released held.
    heap.set_guards({4, true, 8});

    // Released twice, another block allocated between: the quarantine still holds the first, so
    // its second release is refused instead of releasing the other.
    void* first = heap.allocate(16);
    heap.set_comment(first, "first");
    heap.release(first);
    void* second = heap.allocate(16);
    heap.set_comment(second, "second");
    try {
        heap.release(first); // released twice
    } catch (const std::exception& e) {
        std::printf("%s\n", e.what());
    }

    // A record written after its release: the check before the next operation finds it.
    auto* record = static_cast<char*>(heap.allocate(20));
    heap.set_comment(record, "record");
    heap.release(record);
    record[3] = 'x'; // after its release
    heap.check_every(1);
    try {
        heap.allocate(8);
    } catch (const std::exception& e) {
        std::printf("%s\n", e.what());
    }
    heap.check_every(0);

    // A 5-letter word copied with its NUL into a block of 5: the NUL falls on the fence, and the
    // word's release finds it.
    auto* word = static_cast<char*>(heap.allocate(5));
    heap.set_comment(word, "word");
    std::strcpy(word, "hello");
    try {
        heap.release(word);
    } catch (const std::exception& e) {
        std::printf("%s\n", e.what());
    }
    heap.dump();
    zo::release_plain(block);
}
