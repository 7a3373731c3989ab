/*
 * Builds a heap inside two blocks of the global heap, one for its region and one for its node
 * table, and gives both back at its end. The region is taken first, then the table, and only then
 * does init join them.
 */
#include "zoheap/own_heap.hpp"

#include "except/error_classes.hpp"
#include "zoheap/aligned.hpp"
#include "zoheap/global.hpp"

namespace zo {

namespace {

constexpr std::uint16_t fewest_nodes = 2;
constexpr std::uint16_t most_nodes = 0x7FFF;
constexpr std::uint32_t paragraph = 16;
constexpr const char* table_comment = "node table";
constexpr const char* refused_shape =
    "a heap of its own needs 2 to 32767 nodes and a region of at least 2 bytes";

void* take_region(std::uint32_t size, std::uint16_t nodes, const char* comment) {
    error_check(nodes >= fewest_nodes && nodes <= most_nodes && size >= zoheap::header_size,
                refused_shape);
    return allocate_aligned(global_heap, paragraph, size, comment);
}

// The table follows the region, so that a global heap without room for it gives the region back.
void* take_table(void* region, std::uint16_t nodes) {
    try {
        return allocate_aligned(global_heap, alignof(zoheap_node),
                                static_cast<std::uint32_t>(nodes * sizeof(zoheap_node)),
                                table_comment);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the region has to be
        // released here.
        free(region);
        throw;
    }
}

} // namespace

own_heap::own_heap(std::uint32_t region_size, std::uint16_t node_count, const char* comment)
    : zoheap{}, region_(take_region(region_size, node_count, comment)),
      table_(take_table(region_, node_count)) {
    init(static_cast<zoheap_node*>(table_), node_count, region_, region_size);
}

own_heap::~own_heap() {
    free(table_);
    free(region_);
}

} // namespace zo
