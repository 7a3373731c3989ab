// The steps on a heap's node table that the operations beside the core (resizing in place, aligned
// allocation, the C interface's calls) share: what the core does inside its own operations, for
// the blocks these operations carve, its checks as you go and its guards (zoheap/guards.hpp)
// included. Each keeps the heap's invariants (zoheap/zoheap.hpp).
#pragma once

#include "zoheap/heap_observer.hpp"
#include "zoheap/zoheap.hpp"

#include <cstdint>

namespace zo {

// The nodes of the table that are spare: the table less the ring.
std::uint16_t spare_nodes(const zoheap& heap) noexcept;

// Counts one operation for the checks as you go, as allocate, release and set_comment count
// theirs, and runs the check that is due: at a broken invariant it raises heap_check_failure
// before the operation changes anything. (as_one_operation, below, calls it.)
void count_operation(zoheap& heap);

// Takes a spare node (the caller has made sure one is left) for a free block of `size` bytes at
// linear address `start`, with `comment`, links it into the ring just before node `next`, lowers
// the spare count's low-water mark with it, and answers the node. With fill on, the node goes
// into the block's header, as every free block's does; the bytes after it are the caller's.
std::int16_t insert_free_block(zoheap& heap, std::int16_t next, std::uint32_t start,
                               std::uint32_t size, const char* comment) noexcept;

// Unlinks ring node q, a free block another block has absorbed, and pushes it on the spare list;
// a rover that named q moves to the block before it.
void retire_free_block(zoheap& heap, std::int16_t q) noexcept;

// Whether a free block may be taken or given bytes: free and not held in the quarantine.
bool takeable(const zoheap_node& n) noexcept;

// With fill on, raises heap_guard_failure when free block k, of which the bytes up to linear
// address `end` are about to be handed out, does not hold its fill there (zoheap/guards.hpp,
// fill_breach), as a guarded allocation checks its piece.
void check_piece_fill(const zoheap& heap, std::int16_t k, std::uint32_t end);

// With fill on, writes the fill pattern over the `size` bytes at linear address `start`, bytes
// that have become part of a free block.
void fill_freed_bytes(const zoheap& heap, std::uint32_t start, std::uint32_t size) noexcept;

// Lets the oldest block held in the quarantine go (it merges with its free neighbours), for an
// operation that finds no fit or no spare node; answers false when none is held.
bool let_oldest_held_go(zoheap& heap);

// Gives the block just allocated at p its comment, without a check or a count: allocate has just
// proved p, and an allocation with its comment is one operation.
inline void comment_new_block(zoheap& heap, void* p, const char* comment) noexcept {
    heap.nodes[heap.header_of(p)].comment = comment;
}

// checks_held: while it lives, the heap's checks as you go are held off, so that an operation
// made of several of the core's counts as the one operation its caller counted first. The guards
// stay on.
class checks_held {
  public:
    explicit checks_held(zoheap& heap) noexcept
        : heap_(heap), checks_(heap.watched & zoheap::watch_checks) {
        heap.watched = static_cast<std::uint8_t>(heap.watched & ~zoheap::watch_checks);
    }
    ~checks_held() { heap_.watched = static_cast<std::uint8_t>(heap_.watched | checks_); }
    checks_held(const checks_held&) = delete;
    checks_held& operator=(const checks_held&) = delete;

  private:
    zoheap& heap_;
    std::uint8_t checks_;
};

// Runs `operation` as one operation of the heap, as allocate, release and set_comment are: told
// to an observer (zoheap/heap_observer.hpp), then counted for the checks as you go, which run the
// check that is due first; the core's operations it calls meanwhile count for neither.
template <class Operation> auto as_one_operation(zoheap& heap, Operation operation) {
    const auto counted = [&] {
        count_operation(heap);
        const checks_held quiet(heap);
        return operation();
    };
    if ((heap.watched & zoheap::watch_observer) != 0) {
        return run_observed(heap, counted);
    }
    return counted();
}

} // namespace zo
