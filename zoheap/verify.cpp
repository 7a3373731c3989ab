// The whole-heap check: one pass over the node table proves a sound heap sound, with loads that
// do not wait for each other; only a heap it cannot prove sound is checked again in the check's
// documented order, which names the first broken invariant.
#include "zoheap/zoheap.hpp"

#include "machine/memory.hpp"
#include "machine/memory_checker.hpp"
#include "zoheap/guards.hpp"

#include <algorithm>
#include <cstdint>

namespace zo {

namespace {

constexpr const char* verdict_uncovered = "ring does not cover the table";
constexpr const char* verdict_untiled = "ring does not tile the region";
constexpr const char* verdict_unmerged = "free neighbours not merged";
constexpr const char* verdict_unended = "ring does not end at the region's end";
constexpr const char* verdict_spares = "spare list broken";

constexpr heap_verdict sound{-1, nullptr};

// A free block that a release next to it would have merged: one held in the quarantine does not
// merge, so it may stand beside a free block.
bool mergeable(const zoheap_node& n) noexcept {
    return n.serial == 0 && !held(n);
}

// The walk of the spare list from its head, taken beside the pass one step per node: its loads
// wait for each other, the pass's do not, so it costs the pass little. `at` is the node it is at,
// -1 past the end; `passed` counts the spare nodes behind it. A sound list, shorter than the table,
// ends within the pass.
struct spare_walk {
    std::int32_t at;
    std::uint32_t passed = 0;

    // False at a node outside the table, in the ring or in use.
    [[gnu::always_inline]] bool step(const zoheap& h) noexcept {
        if (at < 0) {
            return true;
        }
        if (static_cast<std::uint32_t>(at) >= h.node_capacity) [[unlikely]] {
            return false;
        }
        const zoheap_node& q = h.nodes[at];
        if (q.prev != -1 || q.serial != 0) [[unlikely]] {
            return false;
        }
        ++passed;
        at = q.next;
        return true;
    }
};

// Whether one pass over the table proves every invariant that the ordered checks test. For each
// ring node k, with its block's end e:
//  - its `next` n lies in the table and n's `prev` is k;
//  - its size is at least a header's;
//  - n starts at e, or, when e is region_end, at region_start;
//  - unless e is region_end, k's block or n's is in use or held in the quarantine;
//  - its block starts where a header fits below region_end, and holds k there if it is in use;
// and exactly one ring block ends at region_end, the ring and the spare nodes fill the table,
// and the spare list's walk passes every spare node, each free, and ends. Beside, it gathers the
// guard words of all nodes, or'ed together into `guard_words`, for the guards' checks.
//
// Why that proves the tiling. Each ring node's `next` is a ring node whose `prev` is that node, so
// `next` permutes the ring and `prev` is its inverse: every back link holds too. Along `next` the
// starts rise strictly (no block is empty) except after the one block W that ends at region_end;
// a cycle of rising starts cannot close, so every cycle passes W and the ring is one cycle. It
// runs from W's `next`, at region_start, through blocks that each start where the one before
// ends, to W at region_end: every block lies inside the region, none overlaps another, and only
// W's `next` starts at region_start, so it is the ring's first block. Every pair of neighbours is a
// block and its `next`, the pair across the wrap aside.
//
// The pass reads no node through an index outside the table and no header outside simulated
// memory, whatever the table and the heap's fields hold. A sound table takes no branch but the
// spare test and the one at region_end; the header's test is computed without one, since a branch
// on the pattern of free and used blocks would mispredict.
bool proves_sound(const zoheap& h, std::uint16_t& guard_words) noexcept {
    const zoheap_node* const table = h.nodes;
    const std::uint32_t capacity = h.node_capacity;
    const std::uint64_t low = h.region_start;
    const std::uint64_t high = h.region_end;
    const std::uint32_t top = std::min(h.region_end, machine::memory_size);
    const std::uint32_t last_header = top >= zoheap::header_size ? top - zoheap::header_size : 0;
    const std::byte* const memory = machine::far_pointer_of(0);
    std::uint32_t spare = 0;
    std::uint32_t ending = 0;
    std::uint16_t words = 0;
    spare_walk spares{h.spare_head};
    for (std::uint32_t k = 0; k < capacity; ++k) {
        if (!spares.step(h)) [[unlikely]] {
            return false;
        }
        const zoheap_node& n = table[k];
        words |= n.guard;
        if (n.prev == -1) {
            ++spare;
            continue;
        }
        const std::uint32_t next = static_cast<std::uint16_t>(n.next);
        if (next >= capacity) [[unlikely]] {
            return false;
        }
        const zoheap_node& after = table[next];
        const std::uint32_t start = n.start;
        const std::uint64_t end = std::uint64_t{start} + n.size;
        if (n.size < zoheap::header_size || after.prev != static_cast<std::int32_t>(k) ||
            start > last_header) [[unlikely]] {
            return false;
        }
        if (end == high) {
            ++ending;
            if (after.start != low) [[unlikely]] {
                return false;
            }
        } else if (after.start != end || (n.serial | after.serial) == 0) [[unlikely]] {
            // Out of place, or two free blocks side by side, which only the quarantine may hold:
            // one branch on the way of a sound heap, the held marks read only past it.
            if (after.start != end || (mergeable(n) && mergeable(after))) {
                return false;
            }
        }
        // A block in use holds k in its header: a product of two 16-bit values is 0 only when
        // one of them is, here when the header holds k or the block is free.
        const std::uint32_t header = machine::unchecked_load_word(memory + start);
        if ((header ^ k) * std::uint32_t{n.serial} != 0) [[unlikely]] {
            return false;
        }
    }
    guard_words = words;
    return ending == 1 && spare + h.block_count == capacity && spares.at == -1 &&
           spares.passed == spare;
}

// Whether block in use k holds its node index in its header. A header that would lie past the
// end of simulated memory, where only a damaged region_end lets a block start, holds nothing.
bool headed(const zoheap& h, std::int32_t k) noexcept {
    const std::uint32_t start = h.nodes[k].start;
    return start <= machine::memory_size - zoheap::header_size && h.header_at(start) == k;
}

// The ring nodes in table order: the first whose verdict is not OK, or whose block is in use
// without its node index in its header.
heap_verdict node_verdicts(const zoheap& h) noexcept {
    for (std::int32_t k = 0; k < h.node_capacity; ++k) {
        if (h.nodes[k].prev == -1) {
            continue;
        }
        const char* verdict = h.check_node(k, h.region_start, h.region_end);
        if (!zoheap::is_ok(verdict)) {
            return {k, verdict};
        }
        if (h.nodes[k].serial != 0 && !headed(h, k)) {
            return {k, zoheap::header_verdict};
        }
    }
    return sound;
}

std::int32_t spare_count(const zoheap& h) noexcept {
    std::int32_t spare = 0;
    for (std::int32_t k = 0; k < h.node_capacity; ++k) {
        spare += h.nodes[k].prev == -1;
    }
    return spare;
}

// The ring's walk in address order from its first block: the first block out of place, or the
// second of two free neighbours that would have merged, or the wrong end.
heap_verdict walk_ring(const zoheap& h, std::int32_t first) noexcept {
    std::uint32_t at = h.region_start;
    std::int32_t last = first;
    std::uint16_t steps = 0;
    bool previous_mergeable = false;
    for (const std::int16_t k : h.ring()) {
        if (h.nodes[k].start != at) {
            return {k, verdict_untiled};
        }
        if (previous_mergeable && mergeable(h.nodes[k])) {
            return {k, verdict_unmerged};
        }
        previous_mergeable = mergeable(h.nodes[k]);
        at += h.nodes[k].size;
        last = k;
        ++steps;
    }
    if (steps != h.block_count || at != h.region_end || h.nodes[last].next != first) {
        return {last, verdict_unended};
    }
    return sound;
}

// The spare list's walk from its head, counted against the `spare` nodes out of the ring: the
// first node that is no free spare node, or the one past their count.
heap_verdict walk_spares(const zoheap& h, std::int32_t spare) noexcept {
    std::int32_t counted = 0;
    for (std::int32_t q = h.spare_head; q != -1; q = h.nodes[q].next) {
        if (q < 0 || q >= h.node_capacity || h.nodes[q].prev != -1 || h.nodes[q].serial != 0 ||
            ++counted > spare) {
            return {q, verdict_spares};
        }
    }
    return counted == spare ? sound : heap_verdict{-1, verdict_spares};
}

// The checks in their documented order, for a heap the pass could not prove sound.
[[gnu::cold, gnu::noinline]] heap_verdict ordered_verdict(const zoheap& h) noexcept {
    if (const heap_verdict node = node_verdicts(h); node.verdict != nullptr) {
        return node;
    }
    const std::int32_t first = h.first_block();
    const std::int32_t spare = spare_count(h);
    if (first == -1 || spare + h.block_count != h.node_capacity) {
        return {-1, verdict_uncovered};
    }
    if (const heap_verdict ring = walk_ring(h, first); ring.verdict != nullptr) {
        return ring;
    }
    return walk_spares(h, spare);
}

} // namespace

// The structure first; the guards' checks read blocks the structure locates, and run unless the
// pass found them nothing to check.
heap_verdict zoheap::verify() const noexcept {
    std::uint16_t guard_words = 0;
    if (proves_sound(*this, guard_words)) {
        return guards_unused(*this, guard_words) ? sound : check_guards(*this);
    }
    const heap_verdict structure = ordered_verdict(*this);
    return structure.verdict != nullptr ? structure : check_guards(*this);
}

const char* zoheap::check_heap() const noexcept {
    return verify().verdict;
}

} // namespace zo
