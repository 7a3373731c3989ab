// Recording the heap map: each dump's blocks as runs of their kinds, sampled to a bounded number of
// rows. The heap is only read, through its pure readers, never through a step that can throw: the
// map also records the snapshot of a heap at the point of an error.
#include "views/heap_map.hpp"

namespace zo {

namespace {

void add_run(map_row& row, std::uint32_t offset, block_kind kind) {
    const auto k = static_cast<std::uint32_t>(kind);
    if (row.runs.empty() || (row.runs.back() & 3) != k) {
        row.runs.push_back(offset << 2 | k);
    }
}

} // namespace

// Follows the ring in address order while each block starts where the one before it ended; what
// a broken ring leaves of the region is undescribed.
void heap_map::describe(const zoheap& heap, map_row& row) const {
    row.runs.clear();
    std::uint32_t at = heap.region_start;
    for (const std::int16_t k : heap.ring()) {
        const zoheap_node& n = heap.nodes[k];
        if (at >= heap.region_end || n.prev == -1 || n.start != at || n.size == 0 ||
            n.size > heap.region_end - at) {
            break;
        }
        add_run(row, at - heap.region_start, marks_.kind_of(heap, k));
        at += n.size;
    }
    if (at < heap.region_end) {
        add_run(row, at - heap.region_start, block_kind::undescribed);
    }
}

void heap_map::record(const zoheap& heap, dump_moment moment, std::uint64_t iterations) {
    if (rows_.dumps() == 0) {
        region_start_ = heap.region_start;
        region_end_ = heap.region_end;
    }
    map_row& row = rows_.take(heap.block_count);
    row.number = rows_.dumps() - 1;
    row.iterations = iterations;
    row.moment = moment;
    marks_.mark(heap);
    describe(heap, row);
}

} // namespace zo
