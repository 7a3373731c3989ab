/*
 * Moves nodes between a heap's doubly linked ring of blocks and its spare list, which is singly
 * linked through the same `next` field. Block_count changes with each move, so that ring and spare
 * nodes together fill the table, as the whole-heap check requires. Around these moves stand the
 * periodic check, the fill pattern's checking and writing, and the quarantine's early release.
 */
#include "zoheap/node_edits.hpp"

#include "machine/memory.hpp"
#include "machine/memory_checker.hpp"
#include "zoheap/guards.hpp"
#include "zoheap/heap_errors.hpp"

#include "zoheap/assertion.hpp"

namespace zo {

std::uint16_t spare_nodes(const zoheap& heap) noexcept {
    return static_cast<std::uint16_t>(heap.node_capacity - heap.block_count);
}

void count_operation(zoheap& heap) {
    if ((heap.watched & zoheap::watch_checks) == 0) {
        return;
    }
    ++heap.operations;
    // The count is raised first, so an interval of 4 checks at operations 4, 8 and 12. The
    // interval must not be 0 here.
    if (heap.operations % heap.check_interval != 0) {
        return;
    }
    const heap_verdict found = heap.verify();
    if (found.verdict != nullptr) {
        raise_check_failure(heap, heap.operations, found);
    }
}

std::int16_t insert_free_block(zoheap& heap, std::int16_t next, std::uint32_t start,
                               std::uint32_t size, const char* comment) noexcept {
    ZOHEAP_ASSERT(heap.spare_head != -1 && heap.nodes[next].prev != -1);
    zoheap_node* const table = heap.nodes;
    const std::int16_t m = heap.spare_head;
    const std::int16_t previous = table[next].prev;
    // Read before the next line overwrites node m, whose `next` still links the rest of the spare
    // list.
    heap.spare_head = table[m].next;
    table[m] = zoheap_node{start, size, comment, 0, next, previous, 0};
    table[previous].next = m;
    table[next].prev = m;
    ++heap.block_count;
    if (spare_nodes(heap) < heap.lowest_spare) {
        heap.lowest_spare = spare_nodes(heap);
    }
    if (heap.guards.fill) {
        machine::unchecked_store_word(machine::far_pointer_of(start),
                                      static_cast<std::uint16_t>(m));
    }
    return m;
}

void retire_free_block(zoheap& heap, std::int16_t q) noexcept {
    ZOHEAP_ASSERT(heap.nodes[q].prev != -1 && heap.nodes[q].serial == 0 && heap.block_count > 1);
    zoheap_node* const table = heap.nodes;
    const std::int16_t before = table[q].prev;
    const std::int16_t after = table[q].next;
    // With two blocks in the ring, before and after are the same node, which ends up linked to
    // itself.
    table[before].next = after;
    table[after].prev = before;
    table[q].next = heap.spare_head;
    // A prev of -1 is what marks a node as spare, here and in the whole-heap check.
    table[q].prev = -1;
    table[q].guard = 0;
    heap.spare_head = q;
    --heap.block_count;
    // The rover must stay on a ring node, and q is now spare.
    if (heap.rover == q) {
        heap.rover = before;
    }
}

bool takeable(const zoheap_node& n) noexcept {
    return n.serial == 0 && !held(n);
}

void check_piece_fill(const zoheap& heap, std::int16_t k, std::uint32_t end) {
    if (heap.guards.fill && !fill_intact(heap, k, end)) {
        raise_fill_changed(heap, k, end);
    }
}

void fill_freed_bytes(const zoheap& heap, std::uint32_t start, std::uint32_t size) noexcept {
    if (heap.guards.fill) {
        machine::unchecked_fill(machine::far_pointer_of(start), size, zoheap::fill_byte);
    }
}

// The quarantine made one smaller lets its oldest block go (zoheap::set_guards), and set back it
// holds the others as before; with fill on, the block's fill is checked first, as a guarded
// allocation checks the block it lets go.
bool let_oldest_held_go(zoheap& heap) {
    if (heap.held_count == 0) {
        return false;
    }
    // An index outside the table skips the fill check rather than reading past the nodes.
    if (const std::int16_t k = heap.held_oldest; k >= 0 && k < heap.node_capacity) {
        check_piece_fill(heap, k, heap.nodes[k].start + heap.nodes[k].size);
    }
    const heap_guards chosen = heap.guards;
    heap.set_guards({chosen.fence, chosen.fill, static_cast<std::uint16_t>(heap.held_count - 1)});
    heap.set_guards(chosen);
    return true;
}

} // namespace zo
