// Verification and dump of a zoheap: pure readers of the node table that never allocate.
#include "zoheap/zoheap.hpp"

#include "machine/console.hpp"
#include "zoheap/dump_line.hpp"
#include "zoheap/guards.hpp"

namespace zo {

namespace {

// Verdict texts; fixed, never translated.
constexpr const char* verdict_unused = "unused";
constexpr const char* verdict_pointer_error = "pointer error";
constexpr const char* verdict_region_error = "region error";
constexpr const char* verdict_forward_mismatch = "forward pointer mismatch";
constexpr const char* verdict_back_mismatch = "back pointer mismatch";
constexpr const char* verdict_ok = "OK";
constexpr const char* verdict_ok_first = "OK (first node)";
constexpr const char* verdict_ok_last = "OK (last node)";
// The whole-heap check's own verdict for a block in use whose header names another node.
constexpr const char* verdict_header_mismatch = "header does not hold its node";

bool is_ok(const char* verdict) noexcept {
    return verdict == verdict_ok || verdict == verdict_ok_first || verdict == verdict_ok_last;
}

} // namespace

// The checks run bounds first, in this order; the first failing one gives the verdict:
// spare node (or an index outside the table), block outside the region, gap to the next block,
// broken forward link, broken back link. An index outside the table, k's own or a link's, fails
// its own check instead of being read. A block's end is computed without wrapping, so a damaged
// size that would wrap past 4 GB still runs past the region.
const char* zoheap::check_node(std::int32_t k, std::uint32_t start,
                               std::uint32_t end) const noexcept {
    if (k < 0 || k >= node_capacity || nodes[k].prev == -1) {
        return verdict_unused;
    }
    const zoheap_node& n = nodes[k];
    bool first = n.start == start;
    bool last = false;
    const std::uint64_t node_end = std::uint64_t{n.start} + n.size;
    if (n.start < start || node_end > end) {
        return verdict_pointer_error;
    }
    const bool next_in_table = n.next >= 0 && n.next < node_capacity;
    if (node_end == end) {
        last = true;
        first = false;
    } else if (!next_in_table || nodes[n.next].start != node_end) {
        return verdict_region_error;
    }
    if (!next_in_table || nodes[n.next].prev != k) {
        return verdict_forward_mismatch;
    }
    if (n.prev < 0 || n.prev >= node_capacity || nodes[n.prev].next != k) {
        return verdict_back_mismatch;
    }
    return last ? verdict_ok_last : first ? verdict_ok_first : verdict_ok;
}

heap_verdict zoheap::verify() const noexcept {
    std::int32_t spare = 0;
    for (std::int32_t k = 0; k < node_capacity; ++k) {
        if (nodes[k].prev == -1) {
            ++spare;
            continue;
        }
        const char* verdict = check_node(k, region_start, region_end);
        if (!is_ok(verdict)) {
            return {k, verdict};
        }
        if (nodes[k].serial != 0 && header_at(nodes[k].start) != k) {
            return {k, verdict_header_mismatch};
        }
    }
    const std::int32_t first = first_block();
    if (first == -1 || spare + block_count != node_capacity) {
        return {-1, "ring does not cover the table"};
    }
    std::uint32_t at = region_start;
    std::int32_t last = first;
    std::uint16_t steps = 0;
    bool previous_free = false; // and not held in the quarantine, which keeps it from merging
    for (const std::int16_t k : ring()) {
        if (nodes[k].start != at) {
            return {k, "ring does not tile the region"};
        }
        const bool mergeable = nodes[k].serial == 0 && !held(nodes[k]);
        if (previous_free && mergeable) {
            return {k, "free neighbours not merged"};
        }
        previous_free = mergeable;
        at += nodes[k].size;
        last = k;
        ++steps;
    }
    if (steps != block_count || at != region_end || nodes[last].next != first) {
        return {last, "ring does not end at the region's end"};
    }
    std::int32_t counted = 0;
    for (std::int32_t q = spare_head; q != -1; q = nodes[q].next) {
        if (q < 0 || q >= node_capacity || nodes[q].prev != -1 || nodes[q].serial != 0 ||
            ++counted > spare) {
            return {q, "spare list broken"};
        }
    }
    if (counted != spare) {
        return {-1, "spare list broken"};
    }
    return check_guards(*this);
}

const char* zoheap::check_heap() const noexcept {
    return verify().verdict;
}

// Each node line is written in place into the console's output, field by field; the lines are one
// run of the console, which looks at the host's stdio once.
void zoheap::dump() const {
    const machine::console_run run;
    machine::console_printf("free list at %d, rover at %d\n", spare_head, rover);
    for (std::int32_t k = 0; k < node_capacity; ++k) {
        const zoheap_node& n = nodes[k];
        if (n.prev == -1) {
            continue;
        }
        const node_line line(k, n, check_node(k, region_start, region_end));
        machine::console_commit(write_node_line(machine::console_reserve(line.room()), line));
    }
    machine::console_flush();
}

} // namespace zo
