// memory_pool: many small pieces of memory carved from a few large heap blocks, all given back at
// once when the pool is destroyed. There is no way to give back a single piece.
#pragma once

#include "machine/memory.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zo {

// pool_block: the header of one pool block as it lies in its heap block, 6 bytes, alignment 1.
// - `older`: the next older block of the pool, null for the oldest.
// - `room`: the data bytes not yet handed out; they are the first `room` bytes of the data area,
//   which follows the header. The handed-out pieces are the top part of the data area.
struct pool_block {
    machine::far_ptr<pool_block> older;
    machine::unaligned<std::uint16_t> room;

    std::byte* data() { return reinterpret_cast<std::byte*>(this) + sizeof(pool_block); }
};
static_assert(sizeof(pool_block) == 6 && alignof(pool_block) == 1);

// memory_pool: fields in this order; alignment 2, as the heap block that may hold it.
// - `blocks`: the newest block; the blocks form a list along `older`, newest first; null while
//   the pool has none. The pool owns them unless `keep` is set.
// - `block_size`: the standard size of a block's data area, 1024 unless given at construction.
// - `keep`: 0 after construction; while nonzero, destruction forgets the blocks instead of
//   releasing them, so pieces handed out stay valid for the rest of the run.
// - `block_comment`: the use comment of the pool's blocks, "memory_pool" unless the owner
//   replaces it. A native pointer: it names a literal outside simulated memory.
// Sizes are computed wider than 16 bits: a block whose heap request (data size + 6) exceeds 65535
// bytes fails in the heap with memory_error instead of wrapping, and leaves the pool unchanged.
class memory_pool {
  public:
    static constexpr std::uint16_t default_block_size = 1024;

    machine::far_ptr<pool_block> blocks;
    std::uint16_t block_size;
    std::uint16_t keep = 0;
    machine::unaligned<const char*> block_comment; // a literal outside simulated memory

    explicit memory_pool(std::uint16_t size = default_block_size);
    ~memory_pool();
    memory_pool(const memory_pool&) = delete;
    memory_pool& operator=(const memory_pool&) = delete;

    // n bytes without alignment, cut from the top of the free part of the newest block that has
    // room for them, or of a new block when none has.
    void* allocate(std::uint32_t n);
    // Makes a new newest block whose data area holds at least n bytes: `block_size` bytes when n
    // is smaller, otherwise `block_size` + n.
    pool_block* add_block(std::uint32_t n);
};
static_assert(sizeof(memory_pool) == 8 + sizeof(const char*) && alignof(memory_pool) == 2);

} // namespace zo
