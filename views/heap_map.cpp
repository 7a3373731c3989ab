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

// A slot names a test block while the heap takes it as the pointer of a block in use; a slot left
// naming a released block (after the final release, or at an error) names none.
void heap_map::mark_test_blocks(const zoheap& heap) {
    marks_.assign(heap.node_capacity, false);
    for (void* block : test_blocks_) {
        const std::int16_t k = block != nullptr ? heap.live_node(block) : zoheap::bad_pointer;
        if (k >= 0) {
            marks_[static_cast<std::size_t>(k)] = true;
        }
    }
}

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
        const block_kind kind = n.serial == 0                         ? block_kind::free_block
                                : marks_[static_cast<std::size_t>(k)] ? block_kind::test_block
                                                                      : block_kind::own_block;
        add_run(row, at - heap.region_start, kind);
        at += n.size;
    }
    if (at < heap.region_end) {
        add_run(row, at - heap.region_start, block_kind::undescribed);
    }
}

// Row 0 stays where it is; row 2k moves to k, never onto itself.
void heap_map::halve() {
    for (std::size_t i = 2; i < rows_.size(); i += 2) {
        rows_[i / 2] = std::move(rows_[i]);
    }
    rows_.resize((rows_.size() + 1) / 2);
    step_ *= 2;
}

void heap_map::record(const zoheap& heap, dump_moment moment, std::uint64_t iterations) {
    if (dumps_ == 0) {
        region_start_ = heap.region_start;
        region_end_ = heap.region_end;
        rows_.reserve(row_limit);
    }
    const std::uint64_t number = dumps_++;
    if (number % step_ == 0 && rows_.size() == row_limit) {
        halve();
    }
    map_row& row = number % step_ == 0 ? rows_.emplace_back() : latest_;
    has_latest_ = &row == &latest_;
    row.number = number;
    row.iterations = iterations;
    row.moment = moment;
    mark_test_blocks(heap);
    describe(heap, row);
}

std::vector<const map_row*> heap_map::drawn_rows() const {
    std::vector<const map_row*> drawn;
    drawn.reserve(rows_.size() + 1);
    for (const map_row& row : rows_) {
        drawn.push_back(&row);
    }
    if (has_latest_) {
        drawn.push_back(&latest_);
    }
    return drawn;
}

} // namespace zo
