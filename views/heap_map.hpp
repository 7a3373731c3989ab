// The heap map of --map: a picture of the heap over the run, drawn as SVG when the program ends.
//
// One row per dump, from the top down; the region's addresses from left to right; the test
// blocks in use, the program's own blocks in use (the console's buffer, the language file, the
// arrays) and the free blocks in three colours. The part of the region that no row ever uses is
// drawn shrunk at the right end, behind a break in the address axis.
#pragma once

#include "views/block_kinds.hpp"
#include "views/dump_moment.hpp"
#include "views/dump_sample.hpp"
#include "zoheap/zoheap.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zo {

// map_row: one dump as the map keeps it.
// - `number`: which dump of the run it is, from 0; `moment` and `iterations` as the report got
// them.
// - `runs`: the region from its start to its end as runs of one kind each, in address order, no
//   two neighbours of the same kind; each packs its start's offset from the region's start
//   (below 2^20) above the kind in its low two bits, and ends where the next begins.
struct map_row {
    std::uint64_t number;
    std::uint64_t iterations;
    dump_moment moment;
    std::vector<std::uint32_t> runs;
};

// heap_map: fields in this order.
// - `marks_`: which blocks in use are the test's, marked afresh for each dump; `axis_`: what the
//   rows' positions count ("iterations", or a recorder's "moments" or "operations").
// - `rows_`: the dumps drawn, sampled to at most `row_limit` rows that describe at most
//   `row_block_limit` blocks together (2048 dumps of the global heap's 500 nodes fit), and the
//   run's last dump.
// - `region_start_`/`region_end_`: the heap's region, taken from the first dump.
class heap_map {
  public:
    static constexpr std::size_t row_limit = 2048;
    static constexpr std::size_t row_block_limit = row_limit * 512;

    explicit heap_map(std::span<void* const> test_blocks, const char* axis = "iterations")
        : marks_(test_blocks), axis_(axis) {}

    void record(const zoheap& heap, dump_moment moment, std::uint64_t iterations);
    // The rows that the picture draws, in order.
    std::vector<const map_row*> drawn_rows() const { return rows_.rows(); }
    std::string svg() const;

  private:
    void describe(const zoheap& heap, map_row& row) const;

    test_block_marks marks_;
    const char* axis_;
    dump_sample<map_row> rows_{row_limit, row_block_limit};
    std::uint32_t region_start_ = 0;
    std::uint32_t region_end_ = 0;
};

} // namespace zo
