// The page of --html: one self-contained HTML page of a run, written when the program ends. A
// timeline over the run's dumps, the heap at the chosen dump drawn by address, each block's line
// as the text dump shows it, plots of the statistics over the run and the error report.
//
// The page keeps the statistics of every dump and the blocks of a sample of them, taken as the
// map takes its rows; everything is kept in host memory, never in the simulated heap, whose dumps
// it must not change. The page's script and style come from a template in the tree
// (views/heap_page.html), built into the program; the run's data goes into it as one JSON text.
#pragma once

#include "views/block_kinds.hpp"
#include "views/dump_moment.hpp"
#include "views/dump_sample.hpp"
#include "views/stats.hpp"
#include "zoheap/dump_line.hpp"
#include "zoheap/zoheap.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zo {

// page_moment: what the page keeps of every dump: its moment and iteration count as the report got
// them, and its statistics.
struct page_moment {
    dump_moment moment;
    std::uint64_t iterations;
    heap_statistics statistics;
};

// page_texts: the end of node lines, from the verdict on, shared by every line that ends so.
// - `verdict`, `comment`: the texts (the comment null for none), as the dump line took them.
// - `tail`: the line's bytes from the verdict's field to the comment's end, the line end left out.
struct page_texts {
    std::string verdict;
    std::optional<std::string> comment;
    std::string tail;
};

// page_dump: one kept dump.
// - `number`: which dump of the run it is, from 0; `free_list`, `rover`: its header's two nodes.
// - `blocks`: its ring nodes in node order, as the dump lists them, one per line ('\n' between):
//   the block's kind ('t' a test block, 'o' one of the program's own, 'f' free), the index of
//   its texts in the page's table in decimal, '|', then the dump line's bytes before its texts.
struct page_dump {
    std::uint64_t number;
    std::int16_t free_list;
    std::int16_t rover;
    std::string blocks;
};

// heap_page: fields in this order.
// - `marks_`: which blocks in use are the test's, marked afresh for each dump.
// - `dumps_`: the kept dumps, at most `kept_limit` and the run's last dump; `moments_`: every
//   dump's moment and statistics, in order.
// - `texts_`: the distinct line ends met so far, in the order met; `text_keys_`: the texts'
//   pointers each was first met with, one per entry of `texts_`, so that most lines find theirs
//   without comparing texts.
// - `region_start_`/`region_end_`: the heap's region, taken from the first dump; `used_end_`: the
//   highest end of a block in use in any dump, the region's start when there is none: the page
//   opens on the part of the region up to it.
// - `error_`: the report that ended the run, code page 437 bytes as the program printed them.
// - `latest_`: the last dump when it was not kept, until `finish` describes it.
// - `line_`: scratch of `describe`, room for one dump line.
class heap_page {
  public:
    // The most dumps whose blocks the page keeps: a 1,048,576-iteration run's page stays a few
    // megabytes.
    static constexpr std::size_t kept_limit = 256;

    explicit heap_page(std::span<void* const> test_blocks) : marks_(test_blocks) {}

    void record(const zoheap& heap, dump_moment moment, std::uint64_t iterations);
    void record_error(std::string_view report) { error_ = std::string(report); }
    // Describes the run's last dump when it was not kept; data() and html() call it first.
    void finish();

    // The kept dumps in order, the run's last one at the end (once finished).
    std::vector<const page_dump*> kept_dumps() const { return dumps_.rows(); }
    const std::vector<page_moment>& moments() const noexcept { return moments_; }
    const std::optional<std::string>& error_report() const noexcept { return error_; }

    // The JSON text that the page carries (views/heap_page_html.cpp), and the whole page.
    std::string data();
    std::string html();

  private:
    struct text_key {
        const char* verdict;
        const char* comment;
    };

    // A dump that the sample did not keep, as it was: described only if no dump follows it.
    struct heap_copy {
        zoheap heap{};
        std::vector<zoheap_node> nodes;
        test_block_marks marks{{}};
        bool due = false;
    };

    std::size_t texts_of(const node_line& line, const char* tail);
    void describe(const zoheap& heap, const test_block_marks& marks, page_dump& dump);

    test_block_marks marks_;
    dump_sample<page_dump> dumps_{kept_limit};
    std::vector<page_moment> moments_;
    std::vector<page_texts> texts_;
    std::vector<text_key> text_keys_;
    std::uint32_t region_start_ = 0;
    std::uint32_t region_end_ = 0;
    std::uint32_t used_end_ = 0;
    std::optional<std::string> error_;
    heap_copy latest_;
    std::vector<char> line_;
};

} // namespace zo
