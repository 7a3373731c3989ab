#include "zoheap/aligned.hpp"

#include "machine/memory.hpp"
#include "machine/memory_checker.hpp"
#include "zoheap/heap_errors.hpp"
#include "zoheap/node_edits.hpp"

#include <algorithm>
#include <cassert>

namespace zo {

namespace {

constexpr std::uint64_t largest_shown_size = 0x7FFFFFFF; // what memory_error's size holds

// The bytes from a block's start to the first place whose user bytes fall on the boundary: even,
// below the alignment.
std::uint32_t lead_at(std::uint32_t start, std::uint32_t alignment) {
    return (alignment - (start + zoheap::header_size) % alignment) % alignment;
}

struct fit {
    std::int16_t node;
    std::uint32_t lead;
};

// Next fit from the rover, as the core's find_fit, for a block of b bytes after its lead.
fit find_aligned_fit(zoheap& heap, std::uint32_t alignment, std::uint64_t b) {
    std::int16_t k = heap.rover;
    for (std::uint16_t visited = 0; visited < heap.block_count; ++visited) {
        const zoheap_node& n = heap.nodes[k];
        const std::uint32_t lead = lead_at(n.start, alignment);
        if (n.serial == 0 && n.size >= lead + b) {
            heap.rover = k;
            return {k, lead};
        }
        k = n.next;
    }
    raise_no_block(static_cast<std::int32_t>(std::min(b, largest_shown_size)));
}

} // namespace

void* allocate_aligned(zoheap& heap, std::uint32_t alignment, std::uint32_t n,
                       const char* comment) {
    assert(alignment != 0 && (alignment & (alignment - 1)) == 0 && alignment <= largest_alignment);
    if (alignment <= block_alignment) {
        void* p = heap.allocate(n);
        comment_new_block(heap, p, comment);
        return p;
    }
    count_operation(heap);
    const std::uint64_t b = (std::uint64_t{n} + 3) & ~std::uint64_t{1};
    const auto [k, lead] = find_aligned_fit(heap, alignment, b);
    const std::uint32_t rest = heap.nodes[k].size - lead;
    const bool split = rest > b + static_cast<std::uint32_t>(heap.split_slack);
    if (spare_nodes(heap) < (lead != 0) + split) {
        raise_empty_list();
    }
    if (lead != 0) {
        insert_free_block(heap, k, heap.nodes[k].start, lead, heap.nodes[k].comment);
        heap.nodes[k].start += lead;
        heap.nodes[k].size = rest;
    }
    const std::uint32_t start = heap.nodes[k].start;
    std::int16_t m = k;
    if (split) {
        m = heap.split(k, static_cast<std::uint32_t>(b));
    } else {
        heap.nodes[k].serial = next_alloc_serial();
    }
    heap.nodes[m].comment = comment;
    std::byte* block = machine::far_pointer_of(start);
    machine::unchecked_store_word(block, static_cast<std::uint16_t>(m));
    machine::checker_block_in_use(block + zoheap::header_size, n);
    return block + zoheap::header_size;
}

} // namespace zo
