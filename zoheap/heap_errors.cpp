// The raise sites of the heap, out of line and cold. A refused pointer's facts are gathered here,
// after the check on the hot path has failed, by the heap's pure readers.
#include "zoheap/heap_errors.hpp"

#include "except/error_classes.hpp"
#include "except/messages.hpp"
#include "machine/memory.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace zo {

namespace {

constexpr const char* module_name = "zoheap\\zoheap";

// The heap's failures, one row each: the line the user sees and the code (none for a class
// without codes). Each row's comment gives the failure's likely cause.
enum class failure : std::uint8_t {
    no_block,
    empty_list,
    release_bad1,
    release_bad2,
    comment_bad1,
    comment_bad2,
    check_failed,
    fill_changed,
    fence_at_release,
    fence_at_comment,
    fence_at_resize,
};
struct raise_site {
    std::int16_t line;
    std::int8_t code;
};
constexpr std::int8_t no_code = -1;
constexpr raise_site sites[] = {
    {100, no_code},   // memory_error: the region is exhausted, or too fragmented for the request
    {122, EmptyList}, // a split needs a node, none is spare: more blocks than the table holds
    {185, BadPtr1},   // release: a foreign or middle pointer, or a header overwritten from below
    {186, BadPtr2},   // release: the block is free already, a second release
    {222, BadPtr1},   // set_comment, node_of: as on release
    {223, BadPtr2},   // set_comment, node_of: a released block's pointer
    {260, no_code},   // a check as you go: a write outside a block or into the node table
    {132, no_code},   // allocate: a write after release, or past the end of the block below
    {190, no_code},   // release: a write past the end of the request
    {226, no_code},   // set_comment: a write past the end of the request
    {193, no_code},   // resize in place: a write past the end of the request
};
static_assert(std::size(sites) == static_cast<std::size_t>(failure::fence_at_resize) + 1);

constexpr const raise_site& site_of(failure f) {
    return sites[static_cast<std::size_t>(f)];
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

// The ring block that holds linear address a, -1 when none does.
std::int32_t block_holding(const zoheap& heap, std::uint32_t a) {
    for (std::int32_t k = 0; k < heap.node_capacity; ++k) {
        const zoheap_node& n = heap.nodes[k];
        if (n.prev != -1 && a >= n.start && a - n.start < n.size) {
            return k;
        }
    }
    return -1;
}

// What the header in front of p names, and the block below it when that is no block in use.
pointer_facts facts_at(const zoheap& heap, const void* p) {
    pointer_facts f{};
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
    } else if (header > heap.region_start) {
        const std::int32_t below = block_holding(heap, header - 1);
        if (below != -1) {
            f.below = facts_of(heap, below);
        }
    }
    return f;
}

[[noreturn]] void raise_bad_pointer(failure f, const zoheap& heap, const void* p) {
    throw memory_failure(site_of(f).code, facts_at(heap, p), module_name, site_of(f).line);
}

// Text written into a line of fixed room, each piece cut where the room ends.
class facts_writer {
  public:
    facts_writer(char* out, std::size_t room) : out_(out), room_(room) {}
    [[gnu::format(printf, 2, 3)]] facts_writer& put(const char* format, ...) {
        std::va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(out_ + used_, room_ - used_, format, args);
        va_end(args);
        used_ = std::min(room_ - 1, used_ + static_cast<std::size_t>(n > 0 ? n : 0));
        return *this;
    }
    // A block in the dump's notation: node, start, status, size, serial and comment.
    facts_writer& block(const block_facts& b) {
        put("%d: %05lx %c %lu serial %u ", int{b.node}, static_cast<unsigned long>(b.start),
            b.serial != 0 ? '+' : '-', static_cast<unsigned long>(b.size), unsigned{b.serial});
        return b.comment != nullptr ? put("\"%s\"", b.comment) : put("no comment");
    }
    std::size_t length() const { return used_; }

  private:
    char* out_;
    std::size_t room_;
    std::size_t used_ = 0;
};

// A breach as what() shows it: the block, where its guard changed, and the bytes found there.
std::size_t write_breach(char* out, std::size_t room, const guard_breach& b) noexcept {
    if (b.kind == breach_kind::none || room == 0) {
        return 0;
    }
    facts_writer w(out, room);
    const auto address = static_cast<unsigned long>(b.address);
    const auto offset = static_cast<unsigned long>(b.offset);
    switch (b.kind) {
    case breach_kind::fence:
        w.put("fence of ")
            .block(b.block)
            .put(" changed at %05lx, %lu bytes past the request's end", address, offset);
        break;
    case breach_kind::fill:
        w.put("free block ")
            .block(b.block)
            .put(" changed at %05lx, %lu bytes past its user "
                 "pointer",
                 address, offset);
        break;
    default:
        w.put("header of free block ").block(b.block).put(" changed at %05lx", address);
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
    throw memory_error(shown_size, module_name, site_of(failure::no_block).line);
}

void raise_empty_list(const zoheap& heap) {
    node_table_facts table{heap.node_capacity, 0};
    for (const std::int16_t k : heap.ring()) {
        table.free_bytes += heap.nodes[k].serial == 0 ? heap.nodes[k].size : 0;
    }
    throw memory_failure(site_of(failure::empty_list).code, table, module_name,
                         site_of(failure::empty_list).line);
}

void raise_over_routing_limit(std::int32_t shown_size, std::uint64_t asked, std::uint32_t limit) {
    throw memory_error(shown_size, memory_error::request_limit{asked, limit}, module_name,
                       site_of(failure::no_block).line);
}

void raise_check_failure(const zoheap& heap, std::uint64_t operation, heap_verdict found) {
    throw heap_check_failure(operation, found, breach_of_verdict(heap, found), module_name,
                             site_of(failure::check_failed).line);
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
    return write_breach(out, room, breach);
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
    raise_bad_pointer(verdict == free_block ? failure::release_bad2 : failure::release_bad1, *this,
                      p);
}

void zoheap::reject_comment(const void* p, std::int16_t verdict) const {
    raise_bad_pointer(verdict == free_block ? failure::comment_bad2 : failure::comment_bad1, *this,
                      p);
}

void zoheap::raise_fence_changed(std::int16_t k, bool at_release) const {
    const failure f = at_release ? failure::fence_at_release : failure::fence_at_comment;
    throw heap_guard_failure(fence_breach(*this, k), module_name, site_of(f).line);
}

void zoheap::raise_fill_changed(std::int16_t k, std::uint32_t end) const {
    zo::raise_fill_changed(*this, k, end);
}

void raise_fill_changed(const zoheap& heap, std::int16_t k, std::uint32_t end) {
    throw heap_guard_failure(fill_breach(heap, k, end), module_name,
                             site_of(failure::fill_changed).line);
}

void raise_fence_at_resize(const zoheap& heap, std::int16_t k) {
    throw heap_guard_failure(fence_breach(heap, k), module_name,
                             site_of(failure::fence_at_resize).line);
}

} // namespace zo
