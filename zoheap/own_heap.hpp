// A heap of one's own: a zoheap over a region that it takes and owns, beside the global heap.
#pragma once

#include "zoheap/zoheap.hpp"

#include <cstdint>

namespace zo {

// own_heap: a zoheap (allocate, release, set_comment, check_every, dump ... as any heap) over a
// region of `region_size` bytes with a table of `node_count` nodes, so at most that many blocks.
// The global heap holds all the DOS memory there is, so the region is a block of it, with the
// use comment `comment` (a literal: it outlives the heap); its user bytes start on a paragraph, as
// a DOS block's do. The node table is a second block of the global heap, commented "node table".
// Both are released when the own heap ends, the blocks still in use in it with them.
// The constructor takes nothing when it fails: a table outside 2 to 32767 nodes or a region
// smaller than a block header raises message_error (except, 173); a global heap that cannot give
// the two blocks raises its memory_error or memory_failure EmptyList.
class own_heap : public zoheap {
  public:
    own_heap(std::uint32_t region_size, std::uint16_t node_count, const char* comment);
    ~own_heap();
    own_heap(const own_heap&) = delete;
    own_heap& operator=(const own_heap&) = delete;

  private:
    void* region_;
    void* table_;
};

} // namespace zo
