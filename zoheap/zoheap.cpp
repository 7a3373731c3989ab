/*
 * Sets up a heap as one free block covering its region, and supplies slower steps behind the
 * inline operations: the search past the rover, the lookup of the region's first node and the
 * periodic whole-heap check. init has to run first, because the rest work on the state it fills
 * in.
 */
#include "zoheap/zoheap.hpp"

#include "machine/memory.hpp"
#include "machine/memory_checker.hpp"
#include "zoheap/heap_errors.hpp"

namespace zo {

namespace {

constexpr std::uint16_t fewest_nodes = 2;    // node 0 and the spare list, which starts at 1
constexpr std::uint16_t most_nodes = 0x7FFF; // indices are signed 16-bit; -1 ends the spare list

} // namespace

// Starting at 0 gives the first allocation serial 1; init does not reset it.
std::uint16_t alloc_serial = 0;

bool zoheap::init(zoheap_node* table, std::uint16_t capacity, void* base, std::uint32_t size) {
    // Comparing size with the room left above base avoids a sum that could wrap.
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
            0, 0, nullptr, 0, static_cast<std::int16_t>(k + 1 < capacity ? k + 1 : -1), -1, 0};
    }
    spare_head = 1;
    block_count = 1;
    // Linked to itself both ways, node 0 is a ring of one; serial 0 marks its block free.
    nodes[0] = zoheap_node{region_start, size, nullptr, 0, 0, 0, 0};
    rover = 0;
    lowest_spare = static_cast<std::uint16_t>(capacity - 1);
    check_interval = 0;
    operations = 0;
    watched = 0;
    guards = heap_guards{};
    held_oldest = -1;
    held_newest = -1;
    held_count = 0;
    observer = nullptr;
    observed = 0;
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
    // Reached after one full turn of the ring, with the rover unmoved; the call does not return.
    raise_no_fit(b);
}

std::int32_t zoheap::first_block() const noexcept {
    for (std::int32_t k = 0; k < node_capacity; ++k) {
        // A node retired by a merge keeps its old start, so the prev test is needed to pass over
        // spare nodes.
        if (nodes[k].prev != -1 && nodes[k].start == region_start) {
            return k;
        }
    }
    return -1;
}

void zoheap::check_every(std::uint32_t n) noexcept {
    check_interval = n;
    operations = 0;
    // Guards and an observer keep their bits, so n = 0 ends the checks alone.
    watched = static_cast<std::uint8_t>((watched & (watch_guards | watch_observer)) |
                                        (n != 0 ? watch_checks : 0));
}

void zoheap::checked_operation() {
    ++operations;
    // The interval is a divisor here, so it must be nonzero.
    if (operations % check_interval != 0) {
        return;
    }
    const heap_verdict found = verify();
    if (found.verdict != nullptr) {
        raise_check_failure(*this, operations, found);
    }
}

} // namespace zo
