// What every fuzz target checks with: a failed property ends the run, and the heap's blocks in
// use are counted (free blocks come and go with fragmentation, blocks in use must not leak).
#pragma once

#include "zoheap/global.hpp"

#include <cstdint>
#include <cstdlib>

namespace zo::fuzz {

inline void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

inline std::uint32_t blocks_in_use() {
    std::uint32_t used = 0;
    for (std::int32_t k = 0; k < global_heap.node_capacity; ++k) {
        used += global_heap.nodes[k].prev != -1 && global_heap.nodes[k].serial != 0;
    }
    return used;
}

} // namespace zo::fuzz
