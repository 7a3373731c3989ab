#include "zoheap/resize.hpp"

#include "machine/memory.hpp"
#include "machine/memory_checker.hpp"
#include "zoheap/guards.hpp"
#include "zoheap/heap_errors.hpp"
#include "zoheap/node_edits.hpp"

namespace zo {

namespace {

constexpr std::uint32_t largest_request = 0xFFFFFFFCu; // above it the block size wraps

// The free block, not held, that starts where block k ends; -1 when the block above is in use or
// held, or k is the last block (its next is the first, across the wrap).
std::int16_t free_block_above(const zoheap& heap, std::int16_t k) {
    const zoheap_node& n = heap.nodes[k];
    const zoheap_node& above = heap.nodes[n.next];
    const bool adjacent = n.start + n.size == above.start;
    return adjacent && takeable(above) ? n.next : -1;
}

// Takes `need` bytes from the low end of free block q, its fill checked first with the header
// that follows them; the whole of it when no more than the slack would be left.
bool grow(zoheap& heap, std::int16_t k, std::uint32_t b) {
    const std::int16_t q = free_block_above(heap, k);
    const std::uint32_t need = b - heap.nodes[k].size;
    if (q == -1 || heap.nodes[q].size < need) {
        return false;
    }
    zoheap_node& above = heap.nodes[q];
    const bool whole = above.size - need <= static_cast<std::uint32_t>(heap.split_slack);
    check_piece_fill(heap, q,
                     whole ? above.start + above.size : above.start + need + zoheap::header_size);
    if (whole) {
        heap.nodes[k].size += above.size;
        retire_free_block(heap, q);
        return true;
    }
    above.start += need;
    above.size -= need;
    heap.nodes[k].size = b;
    if (heap.guards.fill) {
        machine::unchecked_store_word(machine::far_pointer_of(above.start),
                                      static_cast<std::uint16_t>(q));
    }
    return true;
}

// The bytes past b go to the free block above (its old header becoming fill), or to a free block
// of their own.
void shrink(zoheap& heap, std::int16_t k, std::uint32_t b) {
    zoheap_node& n = heap.nodes[k];
    const std::uint32_t excess = n.size - b;
    const std::uint32_t freed = n.start + b;
    if (const std::int16_t q = free_block_above(heap, k); q != -1) {
        fill_freed_bytes(heap, freed + zoheap::header_size, excess);
        heap.nodes[q].start = freed;
        heap.nodes[q].size += excess;
        if (heap.guards.fill) {
            machine::unchecked_store_word(machine::far_pointer_of(freed),
                                          static_cast<std::uint16_t>(q));
        }
        n.size = b;
    } else if (excess > static_cast<std::uint32_t>(heap.split_slack) && spare_nodes(heap) > 0) {
        fill_freed_bytes(heap, freed + zoheap::header_size, excess - zoheap::header_size);
        insert_free_block(heap, n.next, freed, excess, n.comment);
        n.size = b;
    }
}

// A fence found changed before the resize would lay a new one over it.
void check_fence(const zoheap& heap, std::int16_t k) {
    if (heap.nodes[k].guard != 0 && !fence_intact(heap.nodes[k])) {
        raise_fence_at_resize(heap, k);
    }
}

// The resize itself, once it is counted.
bool resize(zoheap& heap, void* p, std::uint32_t n) {
    const std::int16_t k = heap.node_of(p);
    check_fence(heap, k);
    const std::uint32_t fence = heap.guards.fence;
    if (n > largest_request - fence) {
        return false;
    }
    const std::uint32_t b = (n + fence + 3) & ~std::uint32_t{1};
    const std::uint32_t room = heap.nodes[k].size - zoheap::header_size;
    if (b > heap.nodes[k].size) {
        if (!grow(heap, k, b)) {
            return false;
        }
    } else {
        shrink(heap, k, b);
    }
    lay_fence(heap, k, n);
    machine::checker_block_resized(p, room, n);
    return true;
}

} // namespace

bool resize_in_place(zoheap& heap, void* p, std::uint32_t n) {
    return as_one_operation(heap, [&] { return resize(heap, p, n); });
}

} // namespace zo
