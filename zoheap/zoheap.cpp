#include "zoheap/zoheap.hpp"

#include "except/errors.hpp"
#include "machine/memory.hpp"
#include "machine/memory_checker.hpp"

#include <cstring>

namespace zo {

namespace {

constexpr const char* module_name = "zoheap\\zoheap";

// Raise sites of the heap, with the lines the user sees.
constexpr std::int16_t line_no_fit = 100;     // memory_error: no free block of the rounded size
constexpr std::int16_t line_empty_list = 122; // EmptyList: a split needs a node, none is spare
constexpr std::int16_t line_release_bad1 =
    185; // BadPtr1 on release: foreign, middle or stale pointer
constexpr std::int16_t line_release_bad2 = 186; // BadPtr2 on release: the block is already free
constexpr std::int16_t line_comment_bad1 = 222; // BadPtr1 on set_comment
constexpr std::int16_t line_comment_bad2 = 223; // BadPtr2 on set_comment

constexpr std::uint16_t fewest_nodes = 2;    // node 0 and the spare list, which starts at 1
constexpr std::uint16_t most_nodes = 0x7FFF; // indices are signed 16-bit; -1 ends the spare list

} // namespace

std::uint16_t alloc_serial = 0;

bool zoheap::init(zoheap_node* table, std::uint16_t capacity, void* base, std::uint32_t size) {
    if (table == nullptr || capacity < fewest_nodes || capacity > most_nodes ||
        size < header_size || !machine::in_memory(base) ||
        size > machine::memory_size - machine::linear_address(base)) {
        return false;
    }
    nodes = table;
    node_capacity = capacity;
    region_start = machine::linear_address(base);
    region_end = region_start + size;
    split_slack = 4;
    for (std::uint16_t k = 1; k < capacity; ++k) {
        nodes[k] = zoheap_node{
            0, 0, nullptr, 0, static_cast<std::int16_t>(k + 1 < capacity ? k + 1 : -1), -1};
    }
    spare_head = 1;
    block_count = 1;
    nodes[0] = zoheap_node{region_start, size, nullptr, 0, 0, 0};
    rover = 0;
    lowest_spare = static_cast<std::uint16_t>(capacity - 1);
    machine::checker_region_unused(base, size);
    return true;
}

// The walk of next fit: from the rover, block_count nodes along the ring. The index is kept
// wide, so each step is one sign-extending load of the link.
std::int16_t zoheap::find_fit(std::uint32_t b) {
    std::ptrdiff_t k = rover;
    for (std::uint16_t visited = 0; visited < block_count; ++visited) {
        if (fits(static_cast<std::int16_t>(k), b)) {
            rover = static_cast<std::int16_t>(k);
            return rover;
        }
        k = nodes[k].next;
    }
    raise_no_fit(b);
}

void zoheap::raise_no_fit(std::uint32_t bytes) {
    throw memory_error(static_cast<std::int32_t>(bytes), module_name, line_no_fit);
}

void zoheap::raise_empty_list() {
    raise_memory_failure(EmptyList, line_empty_list);
}

void zoheap::reject_release(std::int16_t verdict) {
    if (verdict == free_block) {
        raise_memory_failure(BadPtr2, line_release_bad2);
    }
    raise_memory_failure(BadPtr1, line_release_bad1);
}

void zoheap::reject_comment(std::int16_t verdict) {
    if (verdict == free_block) {
        raise_memory_failure(BadPtr2, line_comment_bad2);
    }
    raise_memory_failure(BadPtr1, line_comment_bad1);
}

} // namespace zo
