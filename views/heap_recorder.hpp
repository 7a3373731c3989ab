// heap_recorder: the page of any program's heap. A program records a heap (the global one, or any
// zoheap) at moments it chooses, each with a label, and writes the page of what it recorded, the
// same page heaptest --html writes, and the map of --map; the labels name the moments on the page.
//
// A program has no test blocks: the page colours the blocks in use by their comment (a colour per
// comment, grey for those without one), the map shows them all as the program's own. Memory and
// the page's size stay bounded however many moments are recorded, as the page and the map bound
// them (views/heap_page.hpp, views/heap_map.hpp); all of it is host memory, never the heap's.
// Not thread-safe, as the heap is not.
#pragma once

#include "except/error.hpp"
#include "views/heap_map.hpp"
#include "views/heap_page.hpp"
#include "zoheap/zoheap.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace zo {

// heap_recorder: fields in this order.
// - `heap_`: the heap recorded; it must outlive the recorder's last record.
// - `page_`, `map_`: what it recorded.
// - `moments_`: the moments recorded so far (the failures among them).
// - `failure_`: why the last write failed, empty after one that worked.
class heap_recorder {
  public:
    // `axis` names what the positions of `record_at` count ("moments" when `record` numbers
    // them).
    explicit heap_recorder(const zoheap& heap, const char* axis = "moments");

    // Records the heap as it is now, the moment named `label` (a label of any bytes, copied;
    // code page 437 as the heap's comments are) at position `moments()` or `at`.
    void record(std::string_view label) { record_at(label, moments_); }
    void record_at(std::string_view label, std::uint64_t at);
    // Records the heap at a failure: its snapshot, the report (what() of the error, or a text of
    // the caller's) and what the report points at in the heap, at position `moments()` or `at`.
    // The page opens on the last one.
    void record_failure(const error& e) { record_failure_at(e, moments_); }
    void record_failure_at(const error& e, std::uint64_t at);
    void record_failure(std::string_view label, std::string_view report,
                        std::vector<page_fact> facts = {}) {
        record_failure_at(label, report, std::move(facts), moments_);
    }
    void record_failure_at(std::string_view label, std::string_view report,
                           std::vector<page_fact> facts, std::uint64_t at);
    std::uint64_t moments() const noexcept { return moments_; }

    // What the page says of the run (the program, its version, its settings); by default, no
    // program and the library's version.
    void describe_run(page_run run) { page_.describe_run(std::move(run)); }

    // Write the page (HTML) or the map (SVG) of what was recorded to a host path, as a temporary
    // file in its folder that is renamed over the path once it is whole; answer whether that
    // worked, and failure() says why not (the host's error text).
    bool write_page(const char* path);
    bool write_map(const char* path);
    const char* failure() const noexcept { return failure_.c_str(); }

    const heap_page& page() const noexcept { return page_; }

  private:
    bool write(const char* path, const std::string& bytes);

    const zoheap& heap_;
    heap_page page_;
    heap_map map_;
    std::uint64_t moments_ = 0;
    std::string failure_;
};

// The process-wide recorder of the global heap, made at its first use: what the C interface's
// zo_record, zo_write_page and zo_write_map stand on.
heap_recorder& global_recorder();

} // namespace zo
