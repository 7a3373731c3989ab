#include "file/pool.hpp"

#include "machine/memory_checker.hpp"
#include "zoheap/global.hpp"

#include <new>

namespace zo {

namespace {

constexpr const char* default_comment = "memory_pool";

// Cuts n bytes from the top of the block's free part; the block has room for them.
void* cut(pool_block* block, std::uint32_t n) {
    // The remaining room is also the piece's offset: 100 bytes from a fresh 1024-byte block leave
    // 924 and start at offset 924.
    const auto room = static_cast<std::uint16_t>(block->room - n);
    block->room = room;
    return block->data() + room;
}

} // namespace

memory_pool::memory_pool(std::uint16_t size)
    : blocks(nullptr), block_size(size), block_comment(default_comment) {}

// Kept blocks stay in use to the end of the run; a memory checker is told so, as nothing it can
// read leads to them once the pool forgets them.
memory_pool::~memory_pool() {
    pool_block* block = blocks;
    while (block != nullptr) {
        pool_block* older = block->older;
        if (keep == 0) {
            zo::free(block);
        } else {
            machine::checker_block_kept(block);
        }
        block = older;
    }
    blocks = nullptr;
}

void* memory_pool::allocate(std::uint32_t n) {
    for (pool_block* block = blocks; block != nullptr; block = block->older) {
        if (block->room >= n) {
            return cut(block, n);
        }
    }
    return cut(add_block(n), n);
}

pool_block* memory_pool::add_block(std::uint32_t n) {
    // With block_size 1024, a request for 1024 makes 2048 bytes, leaving 1024 free after the cut.
    const std::uint64_t data_size = n < block_size ? block_size : std::uint64_t{block_size} + n;
    void* raw =
        allocate_commented(static_cast<std::size_t>(data_size + sizeof(pool_block)), block_comment);
    auto* block = ::new (raw) pool_block{};
    block->older = blocks;
    block->room = static_cast<std::uint16_t>(data_size);
    blocks = block;
    return block;
}

} // namespace zo
