// The statistics of every dump of a run, kept within fixed bounds however long the run: in at most
// `bucket_limit` buckets of consecutive dumps, each holding what a plot of a series needs (its
// first, last, least and most value). While the run has no more dumps than buckets, each bucket
// holds one dump and the values are the dump's own. Kept in host memory, as the page keeps all.
#pragma once

#include "views/stats.hpp"
#include "zoheap/zoheap.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zo {

// The series of every dump, in this order; fragmentation in millionths, `damaged` the ring nodes
// whose verdict is not an OK one.
enum class run_series : std::uint8_t {
    blocks_in_use,
    bytes_in_use,
    free_blocks,
    free_bytes,
    largest_free,
    ring_nodes,
    spare_nodes,
    lowest_spare,
    fragmentation,
    damaged,
};
inline constexpr std::size_t run_series_count = 10;

// The names the page's data gives the series (as --json names the statistics).
const char* series_name(run_series series) noexcept;

using series_values = std::array<std::uint32_t, run_series_count>;

// One dump's values of every series.
series_values values_of(const heap_statistics& s, std::uint32_t damaged) noexcept;

// bucket_value: a series over the dumps of one bucket.
struct bucket_value {
    std::uint32_t first;
    std::uint32_t last;
    std::uint32_t least;
    std::uint32_t most;
    friend bool operator==(const bucket_value&, const bucket_value&) = default;
};

// comment_series: the bytes in use of the blocks that carry one comment (null: no comment), in
// every bucket; 0 in the dumps where no block in use carries it.
struct comment_series {
    std::optional<std::string> comment;
    std::vector<bucket_value> bytes;
};

// run_statistics: fields in this order.
// - `dumps_`: the dumps added; `width_`: the dumps per bucket, a power of two. Bucket i holds
//   dumps i * width_ to (i + 1) * width_ - 1; when a dump is due in bucket `bucket_limit`, each
//   two neighbouring buckets become one and the width doubles.
// - `at_`: the position (iterations, or the moment's number) of each bucket's first dump.
// - `series_`: each series' buckets, in the order of run_series.
// - `comments_`: the bytes in use per comment, for at most `comment_limit` comments in the order
//   first met; the blocks of every further comment add to `other_`.
// - `keys_`: per entry of `comments_`, the comment's pointer first met, so that most blocks find
//   their series without comparing texts.
class run_statistics {
  public:
    static constexpr std::size_t bucket_limit = 1024;
    static constexpr std::size_t comment_limit = 16;

    // Adds one dump of `heap`, at position `at`, with its count of damaged nodes.
    void add(const zoheap& heap, std::uint64_t at, std::uint32_t damaged);

    std::uint64_t dumps() const noexcept { return dumps_; }
    std::uint64_t width() const noexcept { return width_; }
    const std::vector<std::uint64_t>& at() const noexcept { return at_; }
    const std::vector<bucket_value>& series(run_series s) const noexcept {
        return series_[static_cast<std::size_t>(s)];
    }
    const std::vector<comment_series>& comments() const noexcept { return comments_; }
    const std::vector<bucket_value>& other_comments() const noexcept { return other_; }

  private:
    // Whether the dump now added opens a bucket (after halving the buckets when they are full).
    bool opens_bucket();
    void halve();
    void add_comments(const zoheap& heap, bool opening);
    std::size_t series_of(const char* comment);

    std::uint64_t dumps_ = 0;
    std::uint64_t width_ = 1;
    std::vector<std::uint64_t> at_;
    std::array<std::vector<bucket_value>, run_series_count> series_;
    std::vector<comment_series> comments_;
    std::vector<const char*> keys_;
    std::vector<bucket_value> other_;
};

} // namespace zo
