// Statistics of a zoheap: totals of its blocks and nodes, and its use per use comment. Pure
// readers of the node table beside check_heap: they never allocate, never throw and never change
// the heap, so they can run on a damaged heap at the point of an error.
#pragma once

#include "zoheap/zoheap.hpp"

#include <cstdint>
#include <span>

namespace zo {

// heap_statistics: the totals of one look at the node table, every ring node (prev != -1)
// counted by its own fields, in index order.
// - `blocks_in_use`/`bytes_in_use`: blocks with a nonzero serial and their sizes, headers
//   included; `free_blocks`/`free_bytes`: the blocks with serial 0 and their sizes;
//   `largest_free`: the size of the largest free block, 0 when there is none.
// - `ring_nodes`: nodes in the ring; `spare_nodes`: the other entries of the table;
//   `lowest_spare`: the heap's low-water mark of its spare nodes since it was built.
// Invariants: largest_free <= free_bytes; ring_nodes + spare_nodes = node_capacity; on a sound
// heap blocks_in_use + free_blocks = ring_nodes and bytes_in_use + free_bytes is the region's size.
struct heap_statistics {
    std::uint16_t blocks_in_use;
    std::uint16_t free_blocks;
    std::uint32_t bytes_in_use;
    std::uint32_t free_bytes;
    std::uint32_t largest_free;
    std::uint16_t ring_nodes;
    std::uint16_t spare_nodes;
    std::uint16_t lowest_spare;

    // 1 - largest_free / free_bytes: 0 when the free bytes are one block (or there are none),
    // towards 1 as they scatter over many small blocks.
    double fragmentation() const noexcept {
        return free_bytes == 0 ? 0.0 : 1.0 - double(largest_free) / double(free_bytes);
    }
};
static_assert(sizeof(heap_statistics) == 24);

heap_statistics gather_statistics(const zoheap& heap) noexcept;

// comment_usage: the blocks in use that carry one use comment, and their bytes. `comment` is the
// first pointer met for the text; null stands for the blocks without a comment.
struct comment_usage {
    const char* comment;
    std::uint16_t blocks;
    std::uint32_t bytes;
};

// comment_tally: how many slots `tally_comments` filled, and the blocks in use (and their bytes)
// whose comment found no free slot.
struct comment_tally {
    std::uint16_t used;
    std::uint16_t other_blocks;
    std::uint32_t other_bytes;
};
static_assert(sizeof(comment_tally) == 8);

// Fills `slots` with the use of the blocks in use per comment, in order of the comment texts (the
// blocks without a comment last). Comments are grouped by pointer, and texts that are equal at
// different addresses go together. Slots past `used` are left as they were.
comment_tally tally_comments(const zoheap& heap, std::span<comment_usage> slots) noexcept;

} // namespace zo
