#include "zoheap/aligned.hpp"

#include "machine/memory.hpp"
#include "machine/memory_checker.hpp"
#include "zoheap/guards.hpp"
#include "zoheap/heap_errors.hpp"
#include "zoheap/node_edits.hpp"

#include "zoheap/assertion.hpp"
#include <algorithm>

namespace zo {

namespace {

constexpr std::uint64_t largest_shown_size = 0x7FFFFFFF; // what memory_error's size holds

// The bytes from a block's start to the first place whose user bytes fall on the boundary: even,
// below the alignment.
std::uint32_t lead_at(std::uint32_t start, std::uint32_t alignment) {
    return (alignment - (start + zoheap::header_size) % alignment) % alignment;
}

// The free block chosen, the lead in front of the block, and whether the rest is split.
struct fit {
    std::int16_t node;
    std::uint32_t lead;
    bool split;
};

// Next fit from the rover, as the core's find_fit, for a block of b bytes after its lead, passing
// blocks held in the quarantine by; node -1 when none fits.
fit next_aligned_fit(const zoheap& heap, std::uint32_t alignment, std::uint64_t b) {
    std::int16_t k = heap.rover;
    for (std::uint16_t visited = 0; visited < heap.block_count; ++visited) {
        const zoheap_node& n = heap.nodes[k];
        const std::uint32_t lead = lead_at(n.start, alignment);
        if (takeable(n) && n.size >= lead + b) {
            const std::uint64_t rest = n.size - lead;
            return {k, lead, rest > b + static_cast<std::uint64_t>(heap.split_slack)};
        }
        k = n.next;
    }
    return {-1, 0, false};
}

// The fit with the nodes it needs, which becomes the rover. Without one, the oldest block held in
// the quarantine goes and the search runs again; with none held, memory_error or EmptyList.
fit find_aligned_fit(zoheap& heap, std::uint32_t alignment, std::uint64_t b) {
    for (;;) {
        const fit found = next_aligned_fit(heap, alignment, b);
        if (found.node != -1) {
            heap.rover = found.node;
            if (spare_nodes(heap) >= (found.lead != 0) + found.split) {
                return found;
            }
        }
        if (!let_oldest_held_go(heap)) {
            if (found.node == -1) {
                raise_no_block(static_cast<std::int32_t>(std::min(b, largest_shown_size)));
            }
            raise_empty_list(heap);
        }
    }
}

// The aligned block, carved once the operation is counted.
void* carve_aligned(zoheap& heap, std::uint32_t alignment, std::uint32_t n, const char* comment) {
    const std::uint64_t b = (std::uint64_t{n} + heap.guards.fence + 3) & ~std::uint64_t{1};
    const fit f = find_aligned_fit(heap, alignment, b);
    const std::int16_t k = f.node;
    const std::uint32_t start = heap.nodes[k].start + f.lead;
    const auto bytes = static_cast<std::uint32_t>(b);
    check_piece_fill(heap, k,
                     f.split ? start + bytes + zoheap::header_size
                             : heap.nodes[k].start + heap.nodes[k].size);
    if (f.lead != 0) {
        insert_free_block(heap, k, heap.nodes[k].start, f.lead, heap.nodes[k].comment);
        heap.nodes[k].start = start;
        heap.nodes[k].size -= f.lead;
    }
    std::int16_t m = k;
    if (f.split) {
        m = heap.split(k, bytes);
        if (heap.guards.fill) {
            machine::unchecked_store_word(machine::far_pointer_of(start + bytes),
                                          static_cast<std::uint16_t>(k));
        }
    } else {
        heap.nodes[k].serial = next_alloc_serial();
    }
    heap.nodes[m].comment = comment;
    std::byte* block = machine::far_pointer_of(start);
    machine::unchecked_store_word(block, static_cast<std::uint16_t>(m));
    lay_fence(heap, m, n);
    machine::checker_block_in_use(block + zoheap::header_size, n);
    return block + zoheap::header_size;
}

} // namespace

void* allocate_aligned(zoheap& heap, std::uint32_t alignment, std::uint32_t n,
                       const char* comment) {
    ZOHEAP_ASSERT(alignment != 0 && (alignment & (alignment - 1)) == 0 &&
                  alignment <= largest_alignment);
    if (alignment <= block_alignment) {
        void* p = heap.allocate(n);
        comment_new_block(heap, p, comment);
        return p;
    }
    return as_one_operation(heap, [&] { return carve_aligned(heap, alignment, n, comment); });
}

} // namespace zo
