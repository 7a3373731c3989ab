// The heap map of --map: a picture of the heap over the run, drawn as SVG when the program ends.
//
// One row per dump, from the top down; the region's addresses from left to right; the test
// blocks in use, the program's own blocks in use (the console's buffer, the language file, the
// arrays) and the free blocks in three colours. The part of the region that no row ever uses is
// drawn shrunk at the right end, behind a break in the address axis.
#pragma once

#include "views/dump_moment.hpp"
#include "zoheap/zoheap.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zo {

// What a stretch of the region holds, as the map colours it. `undescribed` is the rest of a row
// after a ring that breaks off (a damaged heap): it is not known.
enum class block_kind : std::uint8_t { free_block, test_block, own_block, undescribed };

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
// - `test_blocks_`: the table whose blocks in use are the test's; every other block in use is the
//   program's own.
// - `rows_`: the kept dumps, at most `row_limit`: the dumps whose number is a multiple of `step_`,
//   in order from dump 0. When a dump is due and the rows are full, every other row goes and the
//   step doubles, so the kept rows always sample the run evenly.
// - `latest_`: the last dump when it was not kept; drawn after the kept rows, so the picture
//   always ends with the run's last dump. `has_latest_` tells whether it holds one.
// - `dumps_`: the dumps recorded so far; `region_start_`/`region_end_`: the heap's region, taken
//   from the first dump.
// - `marks_`: scratch of `record`, one flag per node: the node holds a test block in use.
class heap_map {
  public:
    static constexpr std::size_t row_limit = 2048;

    explicit heap_map(std::span<void* const> test_blocks) : test_blocks_(test_blocks) {}

    void record(const zoheap& heap, dump_moment moment, std::uint64_t iterations);
    // The rows that the picture draws, in order.
    std::vector<const map_row*> drawn_rows() const;
    std::string svg() const;

  private:
    void mark_test_blocks(const zoheap& heap);
    void describe(const zoheap& heap, map_row& row) const;
    void halve();

    std::span<void* const> test_blocks_;
    std::vector<map_row> rows_;
    map_row latest_{};
    bool has_latest_ = false;
    std::uint64_t step_ = 1;
    std::uint64_t dumps_ = 0;
    std::uint32_t region_start_ = 0;
    std::uint32_t region_end_ = 0;
    std::vector<bool> marks_;
};

} // namespace zo
