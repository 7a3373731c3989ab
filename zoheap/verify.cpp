// The whole-heap check: one pass over the node table proves a sound heap sound, with loads that
// do not wait for each other; only a heap it cannot prove sound is checked again in the check's
// documented order, which names the first broken invariant.
#include "zoheap/zoheap.hpp"

#include "machine/memory.hpp"
#include "machine/memory_checker.hpp"
#include "zoheap/guards.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// The pass reads two fields of a node in one load: its start and size as its extent, start in
// the low half, and its prev and guard word as its marks.
static_assert(offsetof(zoheap_node, size) == offsetof(zoheap_node, start) + 4 &&
              offsetof(zoheap_node, guard) == offsetof(zoheap_node, prev) + 2);
constexpr bool little_endian = std::endian::native == std::endian::little;

std::uint64_t extent_of(const zoheap_node& n) noexcept {
    std::uint64_t w;
    std::memcpy(&w, &n.start, sizeof w);
    return little_endian ? w : w << 32 | w >> 32;
}
std::uint32_t marks_of(const zoheap_node& n) noexcept {
    std::uint32_t w;
    std::memcpy(&w, &n.prev, sizeof w);
    return w;
}
bool spare_marks(std::uint32_t marks) noexcept {
    return static_cast<std::uint16_t>(little_endian ? marks : marks >> 16) == 0xFFFF;
}
std::uint16_t guard_of_marks(std::uint32_t marks) noexcept {
    return static_cast<std::uint16_t>(little_endian ? marks >> 16 : marks);
}

// The walk of the spare list from its head, taken beside the pass a step at a time: its loads
// wait for each other, the pass's do not, so beside the pass they cost it little and alone they
// would make it wait. `at` is the node it is at, -1 past the end; `passed` counts the spare nodes
// behind it.
struct spare_walk {
    std::int32_t at;
    std::uint32_t passed = 0;

    // False at a node outside the table, in the ring or in use.
    [[gnu::always_inline]] bool step(const zoheap_node* table, std::uint32_t capacity) noexcept {
        if (at == -1) {
            return true;
        }
        if (static_cast<std::uint32_t>(at) >= capacity) [[unlikely]] {
            return false;
        }
        const zoheap_node& q = table[at];
        if (q.prev != -1 || q.serial != 0) [[unlikely]] {
            return false;
        }
        ++passed;
        at = q.next;
        return true;
    }

    // The steps left after the pass, up to as many nodes as the table has, past which only a
    // cycle leads: false when one fails or the walk does not end.
    bool finish(const zoheap_node* table, std::uint32_t capacity) noexcept {
        while (at != -1) {
            if (passed == capacity || !step(table, capacity)) {
                return false;
            }
        }
        return true;
    }
};

// What the pass counts besides its tests: the ring's blocks that end at region_end, the spare
// nodes, and the marks of every node or'ed together, whose guard words the guards' checks need.
struct pass_tally {
    std::uint32_t ending = 0;
    std::uint32_t spare = 0;
    std::uint32_t marks = 0;
};

// What the pass compares with: the table, the region, the base of simulated memory and the least
// extent of a block that holds a header (a size of header_size, any start). The last two are
// hidden from the compiler, which would otherwise build them anew at every node rather than keep
// them in registers.
struct pass_bounds {
    const zoheap_node* table;
    std::uint32_t capacity;
    std::uint32_t low;
    std::uint64_t high;
    const std::byte* memory;
    std::uint64_t least_extent;

    explicit pass_bounds(const zoheap& h) noexcept
        : table(h.nodes), capacity(h.node_capacity), low(h.region_start), high(h.region_end),
          memory(machine::far_pointer_of(0)),
          least_extent(std::uint64_t{zoheap::header_size} << 32) {
        hide();
    }
    [[gnu::always_inline]] void hide() noexcept { __asm__("" : "+r"(memory), "+r"(least_extent)); }
};

// Ring node k's tests one after the other: for a heap whose quarantine holds blocks, and for the
// nodes after the last group of eight. False when one fails.
[[gnu::always_inline]] inline bool node_proves(const pass_bounds& b, std::uint32_t k,
                                               pass_tally& t) noexcept {
    const zoheap_node& n = b.table[k];
    const std::uint32_t marks = marks_of(n);
    t.marks |= marks;
    if (spare_marks(marks)) {
        ++t.spare;
        return true;
    }
    const std::uint32_t next = static_cast<std::uint16_t>(n.next);
    if (next >= b.capacity) [[unlikely]] {
        return false;
    }
    const zoheap_node& after = b.table[next];
    const std::uint64_t extent = extent_of(n);
    if (extent < b.least_extent || after.prev != static_cast<std::int32_t>(k)) [[unlikely]] {
        return false;
    }
    const auto start = static_cast<std::uint32_t>(extent);
    const std::uint64_t end = start + (extent >> 32);
    if (end >= b.high) [[unlikely]] {
        if (end != b.high || after.start != b.low) {
            return false;
        }
        ++t.ending;
    } else if (after.start != end) [[unlikely]] {
        return false;
    } else if ((n.serial | after.serial) == 0 && mergeable(n) && mergeable(after)) [[unlikely]] {
        return false;
    }
    // A product of two 16-bit values is 0 only when one of them is: here when the header holds
    // k or the block is free.
    const std::uint32_t header = machine::unchecked_load_word(b.memory + start);
    return (header ^ k) * std::uint32_t{n.serial} == 0;
}

// Eight 16-bit values, one for each node of a group of eight, tested together.
using lanes = std::int16_t __attribute__((vector_size(16)));
constexpr std::uint32_t lane_count = sizeof(lanes) / sizeof(std::int16_t);
static_assert(lane_count == 8);

// The table's groups of eight nodes, for a heap whose quarantine holds no block, with a step of
// the spare list's walk at each. Node by node, the tests that guard a load and those of the
// block's place (its size, its end, where its next starts) branch, and a sound heap takes none of
// them but at the spare nodes and the block that ends the region; the back link, the header and
// the two free neighbours go into lanes, tested once a group, so that no branch follows the
// pattern of free and used blocks. Answers how many nodes it covered, -1 when a test fails. Out
// of line, its bounds in local variables, so that they stay in registers.
[[gnu::noinline]] std::int32_t groups_prove(const pass_bounds& bounds, pass_tally& t,
                                            spare_walk& walk) noexcept {
    pass_bounds b = bounds;
    b.hide();
    const zoheap_node* const grouped = b.table + (b.capacity & ~(lane_count - 1));
    pass_tally counted;
    spare_walk w = walk;
    lanes index = {0, 1, 2, 3, 4, 5, 6, 7};
    lanes sound = ~lanes{};
    // A spare node's lanes keep what they held, left out of its group's test.
    lanes back{};
    lanes header{};
    lanes serial{};
    lanes after_serial{};
    for (const zoheap_node* n = b.table; n != grouped; n += lane_count) {
        if (!w.step(b.table, b.capacity)) [[unlikely]] {
            return -1;
        }
        lanes spare{};
#pragma GCC unroll 8
        for (std::uint32_t i = 0; i < lane_count; ++i) {
            const std::uint32_t marks = marks_of(n[i]);
            counted.marks |= marks;
            if (spare_marks(marks)) [[unlikely]] {
                ++counted.spare;
                // -1, read rather than written: the compiler would turn written constants
                // into a constant of lanes for every pattern of spare nodes, loaded anew.
                spare[i] = n[i].prev;
                continue;
            }
            const std::uint32_t next = static_cast<std::uint16_t>(n[i].next);
            if (next >= b.capacity) [[unlikely]] {
                return -1;
            }
            const zoheap_node& after = b.table[next];
            const std::uint64_t extent = extent_of(n[i]);
            if (extent < b.least_extent) [[unlikely]] {
                return -1;
            }
            const auto start = static_cast<std::uint32_t>(extent);
            const std::uint64_t end = start + (extent >> 32);
            if (end >= b.high) [[unlikely]] {
                if (end != b.high || after.start != b.low) {
                    return -1;
                }
                ++counted.ending;
                after_serial[i] = -1; // the free blocks at the two ends are no neighbours
            } else {
                // Below region_end, so below 2^32: compared in 32 bits.
                if (after.start != static_cast<std::uint32_t>(end)) [[unlikely]] {
                    return -1;
                }
                after_serial[i] = static_cast<std::int16_t>(after.serial);
            }
            back[i] = after.prev;
            header[i] = static_cast<std::int16_t>(machine::unchecked_load_word(b.memory + start));
            serial[i] = static_cast<std::int16_t>(n[i].serial);
        }
        const lanes free = serial == 0;
        sound &=
            ((back == index) & ((header == index) | free) & ~(free & (after_serial == 0))) | spare;
        index += static_cast<std::int16_t>(lane_count);
    }
    std::uint64_t halves[2];
    std::memcpy(halves, &sound, sizeof halves);
    if ((halves[0] & halves[1]) != ~std::uint64_t{0}) {
        return -1;
    }
    t = counted;
    walk = w;
    return static_cast<std::int32_t>(grouped - b.table);
}

// Whether one pass over the table proves every invariant that the ordered checks test. For each
// ring node k, with its block's end e:
//  - its `next` n lies in the table and n's `prev` is k;
//  - its size is at least a header's, and e is at most region_end;
//  - n starts at e, or, when e is region_end, at region_start;
//  - unless e is region_end, k's block or n's is in use or held in the quarantine;
//  - if its block is in use, its header holds k;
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
// memory, whatever the table and the heap's fields hold: a block whose header it reads holds a
// header and ends by region_end, and a heap whose region_end lies past simulated memory it
// leaves to the ordered checks. A sound table takes no branch but the spare nodes' and the one
// at region_end.
bool proves_sound(const zoheap& h, std::uint16_t& guard_words) noexcept {
    if (h.region_end > machine::memory_size) {
        return false;
    }
    const pass_bounds b(h);
    pass_tally t;
    spare_walk walk{h.spare_head};
    std::int32_t covered = 0;
    if (h.held_count == 0) {
        covered = groups_prove(b, t, walk);
        if (covered < 0) {
            return false;
        }
    }
    for (auto k = static_cast<std::uint32_t>(covered); k < b.capacity; ++k) {
        if (!walk.step(b.table, b.capacity) || !node_proves(b, k, t)) {
            return false;
        }
    }
    guard_words = guard_of_marks(t.marks);
    return t.ending == 1 && t.spare + h.block_count == b.capacity &&
           walk.finish(b.table, b.capacity) && walk.passed == t.spare;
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
