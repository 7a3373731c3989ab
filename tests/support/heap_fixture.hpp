// A private zoheap over a block of the global heap, for tests that need a heap of known shape,
// with its checks as you go on.
#pragma once

#include "except/error.hpp"
#include "except/error_classes.hpp"
#include "machine/console.hpp"
#include "machine/memory.hpp"
#include "support/check_interval.hpp"
#include "zoheap/global.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zo::testing {

// The blocks in use that a test can be held to: the run-time library's lasting blocks (its
// stream buffer) and the shared error-text buffer, both taken once and kept for the whole run,
// are not counted, and neither are free blocks, which come and go with fragmentation.
inline std::uint16_t blocks_in_use() {
    std::uint16_t used = 0;
    for (std::int32_t k = 0; k < global_heap.node_capacity; ++k) {
        const zoheap_node& n = global_heap.nodes[k];
        const bool lasting =
            (n.comment != nullptr && std::strcmp(n.comment, "old-style malloc()") == 0) ||
            (error_text_buffer.owned != nullptr &&
             machine::far_pointer_of(n.start + zoheap::header_size) ==
                 static_cast<void*>(error_text_buffer.owned));
        used += n.prev != -1 && n.serial != 0 && !lasting;
    }
    return used;
}

// A heap's dump as it prints it, to compare a heap before and after an operation that must leave it
// as it was.
inline std::string dump_of(const zoheap& heap) {
    machine::console_capture capture;
    heap.dump();
    return capture.text();
}

// The node of the block in use at p (node_of's checks).
inline const zoheap_node& node_at(const zoheap& heap, const void* p) {
    return heap.nodes[heap.node_of(p)];
}

class private_heap {
  public:
    private_heap(std::uint32_t size, std::uint16_t capacity)
        : nodes_(capacity), region_(global_heap.allocate(size + 16)) {
        // Regions of the global heap start 2 bytes into a block; align to a paragraph like DOS.
        const std::uint32_t a = (machine::linear_address(region_) + 15) & ~std::uint32_t{15};
        base_ = machine::far_pointer_of(a);
        EXPECT_TRUE(heap.init(nodes_.data(), capacity, base_, size));
        // Every operation of a test verifies the heap first; a test that damages the heap on
        // purpose switches the checks off for the operations that meet the damage.
        heap.check_every(check_interval());
    }
    ~private_heap() { global_heap.release(region_); }
    private_heap(const private_heap&) = delete;
    private_heap& operator=(const private_heap&) = delete;

    std::uint32_t start() const { return machine::linear_address(base_); }
    std::uint32_t address_of(const void* p) const { return machine::linear_address(p); }

    zoheap heap{};

  private:
    std::vector<zoheap_node> nodes_;
    void* region_;
    void* base_;
};

} // namespace zo::testing
