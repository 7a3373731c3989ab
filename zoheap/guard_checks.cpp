// The guards' checks: pure readers of the node table and the guard bytes, for the guarded
// operations, the whole-heap check and the reports.
#include "zoheap/guards.hpp"

#include "machine/memory.hpp"
#include "machine/memory_checker.hpp"

#include <algorithm>

namespace zo {

namespace {

// Verdict texts; fixed, never translated.
constexpr const char* verdict_held = "quarantine broken";
constexpr const char* verdict_fence_outside = "fence outside the block";
constexpr const char* verdict_fence = "fence overwritten";
constexpr const char* verdict_header = "free block's header does not hold its node";
constexpr const char* verdict_fill = "released block written";

const std::byte* at(std::uint32_t a) {
    return machine::far_pointer_of(a);
}

block_facts facts_of(const zoheap& heap, std::int32_t k) {
    const zoheap_node& n = heap.nodes[k];
    return block_facts{static_cast<std::int16_t>(k), n.start, n.size, n.serial, n.comment};
}

// A breach of the guard that covers the bytes up to `covered_end`, first changed at `address`.
guard_breach breach(breach_kind kind, const zoheap& heap, std::int16_t k, std::uint32_t address,
                    std::uint32_t offset, std::uint32_t covered_end) {
    guard_breach b;
    b.kind = kind;
    b.block = facts_of(heap, k);
    b.address = address;
    b.offset = offset;
    // The subtraction is unsigned, so `address` must lie below `covered_end`. A header whose
    // second byte differs shows 1 byte, one whose first byte differs shows 2.
    const std::uint32_t shown = std::min<std::uint32_t>(covered_end - address, sizeof b.found);
    for (std::uint32_t i = 0; i < shown; ++i) {
        b.found[i] = machine::unchecked_load_byte(at(address + i));
    }
    b.found_count = static_cast<std::uint8_t>(shown);
    return b;
}

// The quarantine's list and the held marks agree: bounds first, then the links' end.
bool quarantine_sound(const zoheap& heap) {
    // Counts marks over the whole table, ring or not, so a mark left on a node the list never
    // reaches makes the total differ from held_count.
    std::uint32_t marked = 0;
    for (std::int32_t k = 0; k < heap.node_capacity; ++k) {
        marked += held(heap.nodes[k]);
    }
    std::int32_t k = heap.held_oldest;
    std::int32_t last = -1;
    // Bounding the walk by held_count keeps looping links from running forever. With node 5 linked
    // to 9 and a count of 2, the walk ends with k = -1 and last = 9. A list that ends early fails
    // the range test on its next step.
    for (std::uint32_t steps = 0; steps < heap.held_count; ++steps) {
        if (k < 0 || k >= heap.node_capacity) {
            return false;
        }
        const zoheap_node& n = heap.nodes[k];
        if (n.prev == -1 || n.serial != 0 || !held(n)) {
            return false;
        }
        last = k;
        const std::uint16_t link = n.guard & zoheap::held_end;
        k = link == zoheap::held_end ? -1 : link;
    }
    // A list longer than its count, or one that loops, leaves k on a node instead of -1. With
    // nothing held the loop is skipped, so both ends must already be -1.
    return k == -1 && last == heap.held_newest && marked == heap.held_count &&
           (heap.held_count != 0 || heap.held_oldest == -1);
}

// The verdict of node k's guards, null when they found nothing.
const char* guards_verdict(const zoheap& heap, std::int16_t k) {
    const zoheap_node& n = heap.nodes[k];
    if (n.serial != 0 && n.guard != 0) {
        // Tested before the bytes because fence_intact cuts the count down to the block: a guard
        // word of 12 in a block of size 10, which has 8 user bytes, would otherwise pass if those
        // 8 held the pattern.
        if (n.guard > user_bytes(n)) {
            return verdict_fence_outside;
        }
        return fence_intact(n) ? nullptr : verdict_fence;
    }
    if (n.serial == 0 && heap.guards.fill) {
        // fill_intact tests the header too, so testing it here first is what keeps the two
        // verdicts apart.
        if (heap.header_at(n.start) != static_cast<std::uint16_t>(k)) {
            return verdict_header;
        }
        return fill_intact(heap, k, n.start + n.size) ? nullptr : verdict_fill;
    }
    return nullptr;
}

} // namespace

guard_breach fence_breach(const zoheap& heap, std::int16_t k) noexcept {
    const zoheap_node& n = heap.nodes[k];
    const std::uint32_t fence = std::min<std::uint32_t>(n.guard, user_bytes(n));
    const std::uint32_t end = n.start + n.size;
    const std::uint32_t from = end - fence;
    // The mismatch index doubles as the offset past the request. For a block at 1000h of size 20h
    // with guard word 6, the fence starts at 101Ah; a change at index 2 is reported at 101Ch, with
    // 4 bytes shown.
    const std::size_t intact = machine::unchecked_mismatch(at(from), fence, zoheap::fence_byte);
    if (intact == fence) {
        return {};
    }
    const auto i = static_cast<std::uint32_t>(intact);
    return breach(breach_kind::fence, heap, k, from + i, i, end);
}

guard_breach fill_breach(const zoheap& heap, std::int16_t k, std::uint32_t end) noexcept {
    const zoheap_node& n = heap.nodes[k];
    const std::uint16_t header = heap.header_at(n.start);
    if (header != static_cast<std::uint16_t>(k)) {
        // The low byte is stored first, so equal low bytes put the change in the second: for node
        // 0105h, a header of 0205h gives offset 1 and one of 0106h gives 0.
        const std::uint32_t offset = (header & 0xFF) == (static_cast<std::uint16_t>(k) & 0xFF);
        guard_breach b = breach(breach_kind::header, heap, k, n.start + offset, offset,
                                n.start + zoheap::header_size);
        // The previous node in the ring need not be the neighbour in memory, as at the wrap, so
        // its end must meet this block's start.
        if (n.prev >= 0 && n.prev < heap.node_capacity &&
            heap.nodes[n.prev].start + heap.nodes[n.prev].size == n.start) {
            b.below = facts_of(heap, n.prev);
        }
        return b;
    }
    const std::uint32_t from = n.start + zoheap::header_size;
    const std::uint32_t to = std::min(end, n.start + n.size);
    // An `end` at or before the first fill byte gives length 0 rather than a wrapped unsigned
    // difference.
    const std::uint32_t length = to > from ? to - from : 0;
    const std::size_t intact = machine::unchecked_mismatch(at(from), length, zoheap::fill_byte);
    if (intact == length) {
        return {};
    }
    const auto i = static_cast<std::uint32_t>(intact);
    return breach(breach_kind::fill, heap, k, from + i, i, to);
}

heap_verdict check_guards(const zoheap& heap) noexcept {
    if (!quarantine_sound(heap)) {
        // This verdict belongs to no single node, so callers must tell failure by the verdict's
        // pointer, not by the node being -1.
        return {-1, verdict_held};
    }
    for (std::int32_t k = 0; k < heap.node_capacity; ++k) {
        if (heap.nodes[k].prev == -1) {
            continue;
        }
        if (const char* verdict = guards_verdict(heap, static_cast<std::int16_t>(k));
            verdict != nullptr) {
            return {k, verdict};
        }
    }
    return {-1, nullptr};
}

guard_breach breach_of_verdict(const zoheap& heap, heap_verdict found) noexcept {
    if (found.node < 0 || found.node >= heap.node_capacity) {
        return {};
    }
    const auto k = static_cast<std::int16_t>(found.node);
    const zoheap_node& n = heap.nodes[k];
    // Compares pointers, not text: `found` must carry the constants of check_guards itself. The
    // other verdicts fall through to the empty breach.
    if (found.verdict == verdict_fence) {
        return fence_breach(heap, k);
    }
    if (found.verdict == verdict_header || found.verdict == verdict_fill) {
        return fill_breach(heap, k, n.start + n.size);
    }
    return {};
}

} // namespace zo
