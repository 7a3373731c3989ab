// Resizing a block in use where it lies: an operation beside the core heap, for reallocation.
#pragma once

#include "zoheap/zoheap.hpp"

#include <cstdint>

namespace zo {

// resize_in_place(heap, p, n): makes the block in use at p hold n bytes without moving it, and
// answers whether it could; when it cannot, the heap is unchanged. The new block size is the
// allocation's, (n + the heap's fence + 3) with bit 0 cleared. In this order:
//  1. The operation is counted for the checks as you go (heap_check_failure before anything
//     changes); p is proved as node_of proves it (memory_failure BadPtr1, BadPtr2); the block's
//     fence, if it has one, must be intact (heap_guard_failure).
//  2. Growing takes the bytes it needs from the low end of the free block just above (never across
//     the wrap from the last block to the first, never from a block held in the quarantine), its
//     fill checked first as allocate checks a piece it hands out; when no more than split_slack
//     bytes of it would be left, it takes the whole of it and that block's node is retired. No
//     such free block above, or one too small: false.
//  3. Shrinking gives the bytes past the new size to the free block just above; with a block in
//     use or held above, to a new free block, when they are more than split_slack and a node is
//     spare. Otherwise the block keeps its size, as a block handed out whole does: still true.
//     With fill on, the bytes given back get the fill and their free block's node its header.
//  4. The block gets the heap's fence after its n bytes (zoheap/guards.hpp, lay_fence).
// The block keeps its node, serial and comment.
bool resize_in_place(zoheap& heap, void* p, std::uint32_t n);

} // namespace zo
