#include "zoheap/node_edits.hpp"

#include "zoheap/heap_errors.hpp"

#include <cassert>

namespace zo {

std::uint16_t spare_nodes(const zoheap& heap) noexcept {
    return static_cast<std::uint16_t>(heap.node_capacity - heap.block_count);
}

void count_operation(zoheap& heap) {
    if (heap.check_interval == 0) {
        return;
    }
    ++heap.operations;
    if (heap.operations % heap.check_interval != 0) {
        return;
    }
    const heap_verdict found = heap.verify();
    if (found.verdict != nullptr) {
        raise_check_failure(heap.operations, found);
    }
}

std::int16_t insert_free_block(zoheap& heap, std::int16_t next, std::uint32_t start,
                               std::uint32_t size, const char* comment) noexcept {
    assert(heap.spare_head != -1 && heap.nodes[next].prev != -1);
    zoheap_node* const table = heap.nodes;
    const std::int16_t m = heap.spare_head;
    const std::int16_t previous = table[next].prev;
    heap.spare_head = table[m].next;
    table[m] = zoheap_node{start, size, comment, 0, next, previous};
    table[previous].next = m;
    table[next].prev = m;
    ++heap.block_count;
    if (spare_nodes(heap) < heap.lowest_spare) {
        heap.lowest_spare = spare_nodes(heap);
    }
    return m;
}

void retire_free_block(zoheap& heap, std::int16_t q) noexcept {
    assert(heap.nodes[q].prev != -1 && heap.nodes[q].serial == 0 && heap.block_count > 1);
    zoheap_node* const table = heap.nodes;
    const std::int16_t before = table[q].prev;
    const std::int16_t after = table[q].next;
    table[before].next = after;
    table[after].prev = before;
    table[q].next = heap.spare_head;
    table[q].prev = -1;
    heap.spare_head = q;
    --heap.block_count;
    if (heap.rover == q) {
        heap.rover = before;
    }
}

} // namespace zo
