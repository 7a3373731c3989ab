// The raise sites of the heap, out of line and cold. A refused pointer's facts are gathered here,
// after the check on the hot path has failed, by the heap's pure readers.
#include "zoheap/heap_errors.hpp"

#include "except/error_classes.hpp"
#include "except/messages.hpp"
#include "machine/memory.hpp"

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
};
static_assert(std::size(sites) == static_cast<std::size_t>(failure::check_failed) + 1);

constexpr const raise_site& site_of(failure f) {
    return sites[static_cast<std::size_t>(f)];
}

[[noreturn]] void raise_failure(failure f) {
    throw memory_failure(site_of(f).code, module_name, site_of(f).line);
}

// A language file may translate it. The message catalogue leaves it out: the shipped errors.lng
// holds every catalogued set, and a set added to it changes the language file's blocks, so every
// dump of the program.
message_table<1> check_failure_format("heap_check_failure", message_kind::formats,
                                      {"heap check failed at operation %ld: node %d, %s"});

constexpr std::int32_t room_for_numbers = 20 + 6; // a 64-bit count, a 16-bit node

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

} // namespace

void raise_no_block(std::int32_t shown_size) {
    throw memory_error(shown_size, module_name, site_of(failure::no_block).line);
}

void raise_empty_list() {
    raise_failure(failure::empty_list);
}

void raise_check_failure(std::uint64_t operation, heap_verdict found) {
    throw heap_check_failure(operation, found, module_name, site_of(failure::check_failed).line);
}

const char* heap_check_failure::text() const {
    check_failure_format.localize();
    const char* fmt = check_failure_format[0];
    const char* shown = verdict != nullptr ? verdict : "";
    const auto n =
        static_cast<std::int32_t>(std::strlen(fmt) + std::strlen(shown)) + room_for_numbers;
    return error_text_buffer.format_checked(n, fmt, static_cast<long>(operation), int{node}, shown);
}

void zoheap::raise_no_fit(std::uint32_t bytes) {
    raise_no_block(static_cast<std::int32_t>(bytes));
}

void zoheap::raise_empty_list() {
    zo::raise_empty_list();
}

void zoheap::reject_release(const void* p, std::int16_t verdict) const {
    raise_bad_pointer(verdict == free_block ? failure::release_bad2 : failure::release_bad1, *this,
                      p);
}

void zoheap::reject_comment(const void* p, std::int16_t verdict) const {
    raise_bad_pointer(verdict == free_block ? failure::comment_bad2 : failure::comment_bad1, *this,
                      p);
}

} // namespace zo
