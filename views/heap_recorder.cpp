#include "views/heap_recorder.hpp"

#include "machine/host_output_file.hpp"
#include "zoheap/global.hpp"
#include "zoheap/version.hpp"

#include <cstring>

namespace zo {

namespace {

// The failure's moment is named by its report's first line.
std::string_view first_line(const char* text) {
    const char* end = std::strchr(text, '\n');
    return end != nullptr ? std::string_view(text, static_cast<std::size_t>(end - text))
                          : std::string_view(text);
}

} // namespace

// Until the program describes its run, the page names the library that recorded it.
heap_recorder::heap_recorder(const zoheap& heap, const char* axis)
    : heap_(heap), page_({}, page_colouring::comments, axis), map_({}, axis) {
    page_.describe_run({"", ZOHEAP_VERSION_STRING, {{"recorded by", "zo::heap_recorder"}}, {}});
}

void heap_recorder::record_at(std::string_view label, std::uint64_t at) {
    page_.record(heap_, dump_moment::record, at, label);
    map_.record(heap_, dump_moment::record, at);
    ++moments_;
}

// The heap is recorded before the report is asked for: formatting a text may take a block of the
// global heap for it, and the snapshot is the heap as the failure found it.
void heap_recorder::record_failure_at(const error& e, std::uint64_t at) {
    page_.record(heap_, dump_moment::error, at);
    map_.record(heap_, dump_moment::error, at);
    std::vector<page_fact> facts = facts_of_error(e);
    const char* report = e.what();
    page_.record_error(report, std::move(facts), first_line(report));
    ++moments_;
}

void heap_recorder::record_failure_at(std::string_view label, std::string_view report,
                                      std::vector<page_fact> facts, std::uint64_t at) {
    page_.record(heap_, dump_moment::error, at, label);
    map_.record(heap_, dump_moment::error, at);
    page_.record_error(report, std::move(facts));
    ++moments_;
}

bool heap_recorder::write(const char* path, const std::string& bytes) {
    machine::host_output_file file(path);
    if (!file.is_open()) {
        failure_ = file.failure();
        return false;
    }
    const bool written = file.write(bytes);
    if (!file.commit() || !written) {
        failure_ = file.failure();
        return false;
    }
    failure_.clear();
    return true;
}

bool heap_recorder::write_page(const char* path) {
    return write(path, page_.html());
}

bool heap_recorder::write_map(const char* path) {
    return write(path, map_.svg());
}

heap_recorder& global_recorder() {
    static heap_recorder recorder(global_heap);
    return recorder;
}

} // namespace zo
