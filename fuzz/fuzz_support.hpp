// What every fuzz target checks with: a failed property ends the run, and the heap's blocks in
// use are counted (free blocks come and go with fragmentation, blocks in use must not leak); and
// the input read a byte at a time, as the heap's targets read their operations.
#pragma once

#include "views/stats.hpp"
#include "zoheap/global.hpp"

#include <cstddef>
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

// The input's bytes in order; past its end, 0.
struct byte_reader {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t next() {
        if (size == 0) {
            return 0;
        }
        --size;
        return *data++;
    }
};

} // namespace zo::fuzz
