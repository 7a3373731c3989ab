// The steps on a heap's node table that the operations beside the core (resizing in place, aligned
// allocation, the C interface's calls) share: what the core does inside its own operations, for
// the blocks these operations carve. Each keeps the heap's invariants (zoheap/zoheap.hpp).
#pragma once

#include "zoheap/zoheap.hpp"

#include <cstdint>

namespace zo {

// The nodes of the table that are spare: the table less the ring.
std::uint16_t spare_nodes(const zoheap& heap) noexcept;

// Counts one operation for the checks as you go, as allocate, release and set_comment count
// theirs, and runs the check that is due: at a broken invariant it raises heap_check_failure
// before the operation changes anything.
void count_operation(zoheap& heap);

// Takes a spare node (the caller has made sure one is left) for a free block of `size` bytes at
// linear address `start`, with `comment`, links it into the ring just before node `next`, lowers
// the spare count's low-water mark with it, and answers the node.
std::int16_t insert_free_block(zoheap& heap, std::int16_t next, std::uint32_t start,
                               std::uint32_t size, const char* comment) noexcept;

// Unlinks ring node q, a free block another block has absorbed, and pushes it on the spare list;
// a rover that named q moves to the block before it.
void retire_free_block(zoheap& heap, std::int16_t q) noexcept;

// Gives the block just allocated at p its comment, without a check or a count: allocate has just
// proved p, and an allocation with its comment is one operation.
inline void comment_new_block(zoheap& heap, void* p, const char* comment) noexcept {
    heap.nodes[heap.header_of(p)].comment = comment;
}

// checks_held: while it lives, the heap's checks as you go are held off, so that an operation
// made of several of the core's counts as the one operation its caller counted first.
class checks_held {
  public:
    explicit checks_held(zoheap& heap) noexcept : heap_(heap), interval_(heap.check_interval) {
        heap.check_interval = 0;
    }
    ~checks_held() { heap_.check_interval = interval_; }
    checks_held(const checks_held&) = delete;
    checks_held& operator=(const checks_held&) = delete;

  private:
    zoheap& heap_;
    std::uint32_t interval_;
};

} // namespace zo
