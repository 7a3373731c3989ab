#include "zoheap/resize.hpp"

#include "machine/memory_checker.hpp"
#include "zoheap/node_edits.hpp"

namespace zo {

namespace {

constexpr std::uint32_t largest_request = 0xFFFFFFFCu; // above it the block size wraps

// The free block that starts where block k ends, -1 when the block above is in use or k is the
// last block (its next is the first, across the wrap).
std::int16_t free_block_above(const zoheap& heap, std::int16_t k) {
    const zoheap_node& n = heap.nodes[k];
    const zoheap_node& above = heap.nodes[n.next];
    const bool adjacent = n.start + n.size == above.start;
    return adjacent && above.serial == 0 ? n.next : -1;
}

bool grow(zoheap& heap, std::int16_t k, std::uint32_t b) {
    const std::int16_t q = free_block_above(heap, k);
    const std::uint32_t need = b - heap.nodes[k].size;
    if (q == -1 || heap.nodes[q].size < need) {
        return false;
    }
    zoheap_node& above = heap.nodes[q];
    if (above.size - need > static_cast<std::uint32_t>(heap.split_slack)) {
        above.start += need;
        above.size -= need;
        heap.nodes[k].size = b;
    } else {
        heap.nodes[k].size += above.size;
        retire_free_block(heap, q);
    }
    return true;
}

void shrink(zoheap& heap, std::int16_t k, std::uint32_t b) {
    zoheap_node& n = heap.nodes[k];
    const std::uint32_t excess = n.size - b;
    if (const std::int16_t q = free_block_above(heap, k); q != -1) {
        heap.nodes[q].start -= excess;
        heap.nodes[q].size += excess;
        n.size = b;
    } else if (excess > static_cast<std::uint32_t>(heap.split_slack) && spare_nodes(heap) > 0) {
        insert_free_block(heap, n.next, n.start + b, excess, n.comment);
        n.size = b;
    }
}

} // namespace

bool resize_in_place(zoheap& heap, void* p, std::uint32_t n) {
    count_operation(heap);
    const std::int16_t k = heap.node_of(p);
    if (n > largest_request) {
        return false;
    }
    const std::uint32_t b = (n + 3) & ~std::uint32_t{1};
    const std::uint32_t room = heap.nodes[k].size - zoheap::header_size;
    if (b > heap.nodes[k].size) {
        if (!grow(heap, k, b)) {
            return false;
        }
    } else {
        shrink(heap, k, b);
    }
    machine::checker_block_resized(p, room, n);
    return true;
}

} // namespace zo
