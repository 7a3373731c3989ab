#include "zoheap/zoheap.hpp"

#include "except/errors.hpp"
#include "machine/memory.hpp"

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

constexpr std::uint32_t header_size = 2;
constexpr std::uint16_t fewest_nodes = 2;    // node 0 and the spare list, which starts at 1
constexpr std::uint16_t most_nodes = 0x7FFF; // indices are signed 16-bit; -1 ends the spare list
constexpr std::uint32_t largest_request = 0xFFFFFFFCu; // above it the rounded size wraps

std::uint16_t next_serial() {
    alloc_serial = static_cast<std::uint16_t>(alloc_serial + 1);
    if (alloc_serial == 0) {
        alloc_serial = 1;
    }
    return alloc_serial;
}

std::uint16_t read_header(std::uint32_t address) {
    std::uint16_t k;
    std::memcpy(&k, machine::far_pointer_of(address), sizeof k);
    return k;
}

void write_header(std::uint32_t address, std::uint16_t k) {
    std::memcpy(machine::far_pointer_of(address), &k, sizeof k);
}

// Raising is the rare path: kept out of line so the checks stay small.
[[noreturn, gnu::cold, gnu::noinline]] void raise_no_fit(std::uint32_t bytes) {
    throw memory_error(static_cast<std::int32_t>(bytes), module_name, line_no_fit);
}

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
    return true;
}

void* zoheap::allocate(std::uint32_t n) {
    if (n > largest_request) {
        raise_no_fit(n);
    }
    const std::uint32_t b = (n + 3) & ~std::uint32_t{1};
    const std::int16_t k = find_fit(b);
    if (nodes[k].size > b + static_cast<std::uint32_t>(split_slack)) {
        return hand_out(split(k, b));
    }
    nodes[k].serial = next_serial();
    nodes[k].comment = nullptr;
    return hand_out(k);
}

void* zoheap::hand_out(std::int16_t m) {
    write_header(nodes[m].start, static_cast<std::uint16_t>(m));
    return machine::far_pointer_of(nodes[m].start + header_size);
}

std::int16_t zoheap::find_fit(std::uint32_t b) {
    std::int16_t k = rover;
    for (std::uint16_t visited = 0; visited < block_count; ++visited) {
        // One test for both conditions: a hard-to-predict branch per visit, not two.
        if ((nodes[k].serial == 0) & (nodes[k].size >= b)) {
            rover = k;
            return k;
        }
        k = nodes[k].next;
    }
    raise_no_fit(b);
}

std::int16_t zoheap::split(std::int16_t k, std::uint32_t b) {
    if (spare_head == -1) {
        raise_memory_failure(EmptyList, line_empty_list);
    }
    const std::int16_t m = spare_head;
    spare_head = nodes[m].next;

    nodes[m].start = nodes[k].start;
    nodes[k].start += b;
    nodes[k].size -= b;
    nodes[m].size = b;
    nodes[m].comment = nullptr;
    nodes[m].serial = next_serial();

    nodes[m].prev = nodes[k].prev;
    nodes[m].next = k;
    nodes[k].prev = m;
    nodes[nodes[m].prev].next = m;
    ++block_count;
    return m;
}

// Checked in this order, bounds first:
//  1. The header lies, even, inside the region, otherwise BadPtr1; only then is it read. Its
//     offset into the region
//     is computed on native addresses without wrapping into range: a pointer outside simulated
//     memory, below the region or past it gives an offset that fails the one bounds test.
//  2. The index it holds is below the capacity and names a node that starts at the header;
//     otherwise BadPtr1.
//  3. That node's block is in use (serial not 0); otherwise BadPtr2. A spare node always has
//     serial 0 (a retired node keeps its start and the serial 0 of the free block it was), so a
//     pointer whose node was retired by a merge raises BadPtr2 and is never used further.
std::int16_t zoheap::validate(const void* p, std::int16_t bad_index_line,
                              std::int16_t free_block_line) const {
    const std::uintptr_t region =
        reinterpret_cast<std::uintptr_t>(machine::far_pointer_of(0)) + region_start + header_size;
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(p) - region;
    if (offset % 2 != 0 || offset > std::uintptr_t{region_end - region_start} - header_size) {
        raise_memory_failure(BadPtr1, bad_index_line);
    }
    const std::uint32_t header = region_start + static_cast<std::uint32_t>(offset);
    const std::uint16_t k = read_header(header);
    if (k >= node_capacity || nodes[k].start != header) {
        raise_memory_failure(BadPtr1, bad_index_line);
    }
    if (nodes[k].serial == 0) {
        raise_memory_failure(BadPtr2, free_block_line);
    }
    return static_cast<std::int16_t>(k);
}

std::int16_t zoheap::node_of(const void* p) const {
    return validate(p, line_comment_bad1, line_comment_bad2);
}

void zoheap::set_comment(void* p, const char* text) {
    nodes[node_of(p)].comment = text;
}

void zoheap::release(void* p) {
    if (p == nullptr) {
        return;
    }
    const std::int16_t k = validate(p, line_release_bad1, line_release_bad2);
    nodes[k].serial = 0;

    const std::int16_t before = nodes[k].prev;
    if (nodes[before].serial == 0 && nodes[before].start + nodes[before].size == nodes[k].start) {
        nodes[k].start = nodes[before].start;
        nodes[k].size += nodes[before].size;
        retire_node(before);
    }
    const std::int16_t after = nodes[k].next;
    if (nodes[after].serial == 0 && nodes[k].start + nodes[k].size == nodes[after].start) {
        nodes[k].size += nodes[after].size;
        retire_node(after);
    }
    rover = k;
}

void zoheap::retire_node(std::int16_t q) {
    nodes[nodes[q].prev].next = nodes[q].next;
    nodes[nodes[q].next].prev = nodes[q].prev;
    nodes[q].next = spare_head;
    nodes[q].prev = -1;
    spare_head = q;
    --block_count;
}

} // namespace zo
