// The page of a run: one self-contained HTML page, written when the run ends. A timeline over the
// run's dumps, the heap at the chosen dump drawn by address with its damage marked, each block's
// line as the text dump shows it, the blocks by comment, a comparison of two dumps, plots of the
// statistics over the run and the error report.
//
// Bounded for any run length: the statistics of every dump go into a fixed number of buckets
// (views/run_statistics.hpp), and the blocks of at most `kept_limit` sampled dumps are kept, with
// those of the dumps that are always kept (the start, the final and the error snapshot, and the
// first dump in which a damage appeared). Everything is kept in host memory, never in the
// simulated heap, whose dumps it must not change. The page's script and style come from the
// template in the tree (views/page/), built into the program; the run's data goes into it as one
// JSON text.
#pragma once

#include "views/block_kinds.hpp"
#include "views/damage_log.hpp"
#include "views/dump_moment.hpp"
#include "views/dump_sample.hpp"
#include "views/error_facts.hpp"
#include "views/run_statistics.hpp"
#include "views/stats.hpp"
#include "zoheap/zoheap.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zo {

// page_run: what the page says of the run it shows: the program and its version (an empty
// program: the library's version, for a program that did not say), the settings the run went by
// (each a name and its value, in the order given) and the arguments it was given; texts of the
// host (UTF-8).
struct page_run {
    std::string program;
    std::string version;
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::string> arguments;
};

// How the page colours the blocks in use: by kind (a test block or one of the program's own, as
// the stress test tells them) or by comment (a program without test blocks).
enum class page_colouring : std::uint8_t { kinds, comments };

// page_texts: the texts of a node line, shared by every line with the same two: the verdict and
// the comment (none for a null one), as the dump line took them.
struct page_texts {
    std::string verdict;
    std::optional<std::string> comment;
};

// page_block: one ring node of a kept dump, as its dump line shows it: the node's fields, the
// index of its texts in the page's table and its kind.
struct page_block {
    std::uint32_t start;
    std::uint32_t size;
    std::int16_t node;
    std::int16_t next;
    std::int16_t prev;
    std::uint16_t serial;
    std::uint32_t texts;
    block_kind kind;
};

// page_dump: one kept dump.
// - `number`: which dump of the run it is, from 0; `moment`, `at` (the iterations, or the
//   moment's number) and `label` (the name the recorder gave it, empty for none) as recorded.
// - `free_list`, `rover`: its header's two nodes; `statistics` and `damaged`: its totals and the
//   ring nodes with a verdict that is not OK.
// - `blocks`: its ring nodes in node order, as the dump lists them.
struct page_dump {
    std::uint64_t number = 0;
    dump_moment moment = dump_moment::start;
    std::uint64_t at = 0;
    std::string label;
    std::int16_t free_list = 0;
    std::int16_t rover = 0;
    heap_statistics statistics{};
    std::uint32_t damaged = 0;
    std::vector<page_block> blocks;
};

// page_error: the report that ended the run (code page 437 bytes as the program printed them),
// what it points at, and the number of the dump that shows the heap at the error, if one does.
struct page_error {
    std::string report;
    std::vector<page_fact> facts;
    std::optional<std::uint64_t> dump;
};

// heap_page: fields in this order.
// - `marks_`: which blocks in use are the test's, marked afresh for each dump; `colouring_`,
//   `axis_`: how the page colours blocks and names the positions of dumps ("iterations").
// - `run_`: the run's record, if given.
// - `sample_`: the kept dumps of the sampled moments (the loop's, the recorder's): at most
//   `kept_limit` holding at most `kept_block_limit` blocks, evenly from the first, and the latest;
//   `latest_wanted_`: whether the latest sampled dump is the run's last one so far (no dump that is
//   always kept came after it).
// - `always_`: the dumps always kept, in order; `damage_dumps_`: those of them kept only for a
//   damage that first appeared in them, at most `damage_dump_limit`.
// - `error_dump_`: the number of the last error snapshot, once there is one.
// - `statistics_`, `damage_`: every dump's statistics in buckets, and the damage met.
// - `texts_`: the distinct node-line texts met so far, in the order met; `text_keys_`: the
//   texts' pointers each was first met with, so that most lines find theirs without comparing.
// - `region_start_`/`region_end_`: the heap's region, taken from the first dump; `used_end_`: the
//   highest end of a block in use in any dump, the region's start when there is none: the page
//   opens on the part of the region up to it.
// - `error_`: the report that ended the run.
// - `latest_`: the latest sampled dump's heap when the sample did not keep it, until `finish`
//   describes it.
class heap_page {
  public:
    // The most sampled dumps whose blocks the page keeps, the most blocks they hold together (256
    // dumps of the global heap's 500 nodes fit), and the most dumps it keeps besides for a damage
    // that first appeared in them: a run's page stays within a few megabytes, whatever its heap.
    static constexpr std::size_t kept_limit = 256;
    static constexpr std::size_t kept_block_limit = kept_limit * 512;
    static constexpr std::size_t damage_dump_limit = 8;

    explicit heap_page(std::span<void* const> test_blocks,
                       page_colouring colouring = page_colouring::kinds,
                       const char* axis = "iterations")
        : marks_(test_blocks), colouring_(colouring), axis_(axis) {}

    void describe_run(page_run run) { run_ = std::move(run); }
    void record(const zoheap& heap, dump_moment moment, std::uint64_t at,
                std::string_view label = {});
    // The report that ended the run, and what it points at; `label` (if any) names the error's
    // snapshot, when the last dump recorded is one.
    void record_error(std::string_view report, std::vector<page_fact> facts = {},
                      std::string_view label = {});
    // Describes the latest sampled dump when it was not kept; data() and html() call it first.
    void finish();

    // The kept dumps in order of their numbers (once finished).
    std::vector<const page_dump*> kept_dumps() const;
    const run_statistics& statistics() const noexcept { return statistics_; }
    const damage_log& damage() const noexcept { return damage_; }
    const std::optional<page_error>& error_report() const noexcept { return error_; }

    // The JSON text that the page carries (views/heap_page_html.cpp), and the whole page.
    std::string data();
    std::string html();

  private:
    struct text_key {
        const char* verdict;
        const char* comment;
    };

    // A sampled dump that the sample did not keep, as it was: described only if it stays the
    // latest.
    struct heap_copy {
        zoheap heap{};
        std::vector<zoheap_node> nodes;
        test_block_marks marks{{}};
        bool due = false;
    };

    std::uint32_t texts_of(const char* verdict, const char* comment);
    void describe(const zoheap& heap, const test_block_marks& marks, page_dump& dump);
    void note_region(const zoheap& heap);
    page_dump& sampled_row(const zoheap& heap);

    test_block_marks marks_;
    page_colouring colouring_;
    const char* axis_;
    std::optional<page_run> run_;
    dump_sample<page_dump> sample_{kept_limit, kept_block_limit};
    bool latest_wanted_ = false;
    std::vector<page_dump> always_;
    std::size_t damage_dumps_ = 0;
    std::optional<std::uint64_t> error_dump_;
    run_statistics statistics_;
    damage_log damage_;
    std::vector<page_texts> texts_;
    std::vector<text_key> text_keys_;
    std::uint32_t region_start_ = 0;
    std::uint32_t region_end_ = 0;
    std::uint32_t used_end_ = 0;
    std::optional<page_error> error_;
    heap_copy latest_;
};

} // namespace zo
