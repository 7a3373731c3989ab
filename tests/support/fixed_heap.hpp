// A heap at a fixed address, so its dump is the same in every run: it lies in the program's own
// DOS block, which holds no data in the simulation. Its checks as you go are on.
#pragma once

#include "machine/console.hpp"
#include "machine/dos_memory.hpp"
#include "machine/memory.hpp"
#include "support/check_interval.hpp"
#include "zoheap/zoheap.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace zo::testing {

class fixed_heap {
  public:
    static constexpr std::uint32_t base = 0x20000;
    static constexpr std::uint32_t size = machine::free_mcb * 16u - base;
    fixed_heap() {
        alloc_serial = 0;
        EXPECT_TRUE(heap.init(nodes, 8, machine::far_pointer_of(base), size));
        heap.check_every(check_interval()); // every operation verifies the heap first
    }
    std::string dump() {
        machine::console_capture capture;
        heap.dump();
        return capture.text();
    }
    zoheap_node nodes[8];
    zoheap heap{};
};

} // namespace zo::testing
