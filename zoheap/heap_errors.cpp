// The raise sites of the heap, out of line and cold. A refused pointer's facts are gathered here,
// after the check on the hot path has failed, by the heap's pure readers.
#include "zoheap/heap_errors.hpp"

#include "except/error_classes.hpp"
#include "except/messages.hpp"
#include "except/raise_site.hpp"
#include "machine/memory.hpp"

#include <cstring>
#include <optional>

namespace zo {

namespace {

constexpr const char* module_name = "zoheap\\zoheap";

// The heap's raise sites, one row per failure, each with its likely cause.
// memory_error: the region is exhausted, or too fragmented for the request
constexpr raise_site no_block{module_name, raise_line{100}};
// a split needs a node, none is spare: more blocks than the table holds
constexpr raise_site empty_list{module_name, raise_line{122}, raise_code{EmptyList}};
// release: a foreign or middle pointer, or a header overwritten from below or before the block
constexpr raise_site release_bad1{module_name, raise_line{185}, raise_code{BadPtr1}};
// release: the block is free already, a second release
constexpr raise_site release_bad2{module_name, raise_line{186}, raise_code{BadPtr2}};
// set_comment, node_of: as on release
constexpr raise_site comment_bad1{module_name, raise_line{222}, raise_code{BadPtr1}};
// set_comment, node_of: a released block's pointer
constexpr raise_site comment_bad2{module_name, raise_line{223}, raise_code{BadPtr2}};
// a check as you go: a write outside a block or into the node table
constexpr raise_site check_failed{module_name, raise_line{260}};
// allocate: a write after release, or past the end of the block below
constexpr raise_site fill_changed{module_name, raise_line{132}};
// release: a write past the end of the request
constexpr raise_site fence_at_release{module_name, raise_line{190}};
// release: a write into a block held in the quarantine, found as the release lets it go
constexpr raise_site held_at_release{module_name, raise_line{191}};
// set_comment: a write past the end of the request
constexpr raise_site fence_at_comment{module_name, raise_line{226}};
// resize in place: a write past the end of the request
constexpr raise_site fence_at_resize{module_name, raise_line{193}};

// Every memory_failure of the heap is raised here, with the code and the line of its row, and
// what the heap found: at a pointer it refused (pointer_facts), or of a full table
// (node_table_facts).
template <class Facts>
[[noreturn]] void raise_memory_failure(raise_code code, raise_line line, const Facts& found) {
    throw memory_failure(static_cast<std::int8_t>(code.value), found, module_name, line);
}

// A language file may translate it. The message catalogue leaves it out: the shipped errors.lng
// holds every catalogued set, and a set added to it changes the language file's blocks, so every
// dump of the program.
message_table<1> check_failure_format("heap_check_failure", message_kind::formats,
                                      {"heap check failed at operation %ld: node %d, %s"});

constexpr std::int32_t room_for_numbers = 20 + 6; // a 64-bit count, a 16-bit node

// Translated like heap_check_failure's, one format per breach_kind after none.
message_table<3> guard_failure_formats("heap_guard_failure", message_kind::formats,
                                       {"guard failure: fence of node %d overwritten",
                                        "guard failure: free block of node %d written after its "
                                        "release",
                                        "guard failure: header of free block of node %d "
                                        "overwritten"});
constexpr std::int32_t room_for_node = 6;

block_facts facts_of(const zoheap& heap, std::int32_t k) {
    const zoheap_node& n = heap.nodes[k];
    return block_facts{static_cast<std::int16_t>(k), n.start, n.size, n.serial, n.comment};
}

// The first ring block, in table order, that holds linear address a, or that starts at it; -1
// when none does.
std::int32_t block_holding(const zoheap& heap, std::uint32_t a) {
    for (std::int32_t k = 0; k < heap.node_capacity; ++k) {
        const zoheap_node& n = heap.nodes[k];
        if (n.prev != -1 && a >= n.start && a - n.start < n.size) {
            return k;
        }
    }
    return -1;
}
std::int32_t block_starting(const zoheap& heap, std::uint32_t a) {
    for (std::int32_t k = 0; k < heap.node_capacity; ++k) {
        if (heap.nodes[k].prev != -1 && heap.nodes[k].start == a) {
            return k;
        }
    }
    return -1;
}

std::optional<block_facts> facts_of_block(const zoheap& heap, std::int32_t k) {
    return k == -1 ? std::nullopt : std::optional(facts_of(heap, k));
}

// What the header in front of p names, the block that starts there and the block below it.
pointer_facts facts_at(const zoheap& heap, const void* p) {
    pointer_facts f{};
    f.host = reinterpret_cast<std::uintptr_t>(p);
    f.in_memory = machine::in_memory(p);
    if (!f.in_memory) {
        return f;
    }
    f.address = machine::linear_address(p);
    f.in_region =
        f.address >= heap.region_start + zoheap::header_size && f.address <= heap.region_end;
    if (!f.in_region) {
        return f;
    }
    const std::uint32_t header = f.address - zoheap::header_size;
    f.header = heap.header_at(header);
    const std::uint16_t k = f.header;
    if (k < heap.node_capacity && heap.nodes[k].prev != -1 && heap.nodes[k].serial != 0) {
        f.named = facts_of(heap, k);
    }
    f.here = facts_of_block(heap, block_starting(heap, header));
    if (header > heap.region_start) {
        f.below = facts_of_block(heap, block_holding(heap, header - 1));
    }
    return f;
}

[[noreturn]] void raise_bad_pointer(const raise_site& site, const zoheap& heap, const void* p) {
    raise_memory_failure(site.code, site.line, facts_at(heap, p));
}

// A header a whole-heap check found damaged is reported as a release of the block's pointer
// would report it, naming the block whose header it is and the block below.
std::optional<pointer_facts> facts_of_verdict(const zoheap& heap, heap_verdict found) {
    if (found.verdict != zoheap::header_verdict) {
        return std::nullopt;
    }
    const std::uint32_t start = heap.nodes[found.node].start;
    return facts_at(heap, machine::far_pointer_of(start + zoheap::header_size));
}

// A breach as what() shows it: the block, where its guard changed, and the bytes found there.
std::size_t write_breach(char* out, std::size_t room, const guard_breach& b) noexcept {
    if (b.kind == breach_kind::none || room == 0) {
        return 0;
    }
    facts_writer w(out, room);
    const auto offset = static_cast<unsigned long>(b.offset);
    switch (b.kind) {
    case breach_kind::fence:
        w.put("fence of ").block(b.block).put(" changed at ").address(b.address);
        w.put(", %lu bytes past the request's end", offset);
        break;
    case breach_kind::fill:
        w.put("free block ").block(b.block).put(" changed at ").address(b.address);
        w.put(", %lu bytes past its user pointer", offset);
        break;
    default:
        w.put("header of free block ").block(b.block).put(" changed at ").address(b.address);
        break;
    }
    w.put(": found");
    for (std::uint8_t i = 0; i < b.found_count; ++i) {
        w.put(" %02x", unsigned{b.found[i]});
    }
    if (b.below) {
        w.put("; the block below is ").block(*b.below);
    }
    return w.length();
}

} // namespace

void raise_no_block(std::int32_t shown_size) {
    throw memory_error(shown_size, module_name, no_block.line);
}

void raise_empty_list(const zoheap& heap) {
    node_table_facts table{heap.node_capacity, 0};
    for (const std::int16_t k : heap.ring()) {
        table.free_bytes += heap.nodes[k].serial == 0 ? heap.nodes[k].size : 0;
    }
    raise_memory_failure(empty_list.code, empty_list.line, table);
}

void raise_over_routing_limit(std::int32_t shown_size, std::uint64_t asked, std::uint32_t limit) {
    throw memory_error(shown_size, memory_error::request_limit{asked, limit}, module_name,
                       no_block.line);
}

void raise_check_failure(const zoheap& heap, std::uint64_t operation, heap_verdict found) {
    throw heap_check_failure(operation, found, breach_of_verdict(heap, found),
                             facts_of_verdict(heap, found), module_name, check_failed.line);
}

const char* heap_check_failure::text() const {
    check_failure_format.localize();
    const char* fmt = check_failure_format[0];
    const char* shown = verdict != nullptr ? verdict : "";
    const auto n =
        static_cast<std::int32_t>(std::strlen(fmt) + std::strlen(shown)) + room_for_numbers;
    return error_text_buffer.format_checked(n, fmt, static_cast<long>(operation), int{node}, shown);
}

std::size_t heap_check_failure::facts_line(char* out, std::size_t room) const noexcept {
    if (breach.kind != breach_kind::none) {
        return write_breach(out, room, breach);
    }
    return facts_ ? name_pointer(out, room, *facts_) : 0;
}

const char* heap_guard_failure::text() const {
    guard_failure_formats.localize();
    const auto kind = static_cast<std::size_t>(breach.kind);
    const char* fmt = guard_failure_formats[kind > 0 ? kind - 1 : 0];
    const auto n = static_cast<std::int32_t>(std::strlen(fmt)) + room_for_node;
    return error_text_buffer.format_checked(n, fmt, int{breach.block.node});
}

std::size_t heap_guard_failure::facts_line(char* out, std::size_t room) const noexcept {
    return write_breach(out, room, breach);
}

void zoheap::raise_no_fit(std::uint32_t bytes) {
    raise_no_block(static_cast<std::int32_t>(bytes));
}

void zoheap::raise_empty_list() const {
    zo::raise_empty_list(*this);
}

void zoheap::reject_release(const void* p, std::int16_t verdict) const {
    raise_bad_pointer(verdict == free_block ? release_bad2 : release_bad1, *this, p);
}

void zoheap::reject_comment(const void* p, std::int16_t verdict) const {
    raise_bad_pointer(verdict == free_block ? comment_bad2 : comment_bad1, *this, p);
}

void zoheap::raise_fence_changed(std::int16_t k, bool at_release) const {
    const raise_site& site = at_release ? fence_at_release : fence_at_comment;
    throw heap_guard_failure(fence_breach(*this, k), module_name, site.line);
}

void zoheap::raise_fill_changed(std::int16_t k, std::uint32_t end) const {
    zo::raise_fill_changed(*this, k, end);
}

void zoheap::raise_held_written(std::int16_t k, bool at_release) const {
    const std::uint32_t end = nodes[k].start + nodes[k].size;
    const raise_site& site = at_release ? held_at_release : fill_changed;
    throw heap_guard_failure(fill_breach(*this, k, end), module_name, site.line);
}

void raise_fill_changed(const zoheap& heap, std::int16_t k, std::uint32_t end) {
    throw heap_guard_failure(fill_breach(heap, k, end), module_name, fill_changed.line);
}

void raise_fence_at_resize(const zoheap& heap, std::int16_t k) {
    throw heap_guard_failure(fence_breach(heap, k), module_name, fence_at_resize.line);
}

} // namespace zo
