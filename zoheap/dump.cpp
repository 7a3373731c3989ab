// The node verdicts and the dump of a zoheap: pure readers of the node table that never allocate.
#include "zoheap/zoheap.hpp"

#include "machine/console.hpp"
#include "zoheap/dump_line.hpp"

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

bool zoheap::is_ok(const char* verdict) noexcept {
    return verdict == verdict_ok || verdict == verdict_ok_first || verdict == verdict_ok_last;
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
