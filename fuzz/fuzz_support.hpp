// What every fuzz target checks with: a failed property ends the run, and the heap's blocks in
// use are counted (free blocks come and go with fragmentation, blocks in use must not leak).
#pragma once

#include "views/stats.hpp"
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
    return gather_statistics(global_heap).blocks_in_use;
}

} // namespace zo::fuzz
