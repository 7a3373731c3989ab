// The guards' readers (zoheap/guard_checks.cpp): pure, they never throw, allocate or change
// anything, and no memory checker counts their reads of guard bytes. And the step the guarded
// operations (zoheap's, in zoheap/guards.cpp) share with any other operation that changes a
// block's request: laying its fence.
#pragma once

#include "except/error_classes.hpp"
#include "machine/memory.hpp"
#include "machine/memory_checker.hpp"
#include "zoheap/zoheap.hpp"

#include <cstdint>
#include <optional>

namespace zo {

// guard_breach: what a guard found changed, as a report names it.
// - `kind`: `none` when the guard found nothing; `fence`, a byte after a block's request; `fill`,
//   a byte of a free block after its header; `header`, a free block's header that does not hold
//   its node.
// - `block`: the block as the dump shows it (a free one with serial 0 and the comment it kept).
// - `address`: the linear address of the first changed byte. `offset`: for a fence, how far past
//   the request's end it lies (0: the byte just after the request); for a fill, how far past the
//   block's user pointer (the start + 2, where a stale pointer points); for a header, 0 or 1.
// - `found`, `found_count`: the bytes from `address` on, up to 8, up to the end of what the guard
//   covers there.
// - `below`: for a header, the block that ends where it starts, the likely writer past its end.
enum class breach_kind : std::uint8_t { none, fence, fill, header };
struct guard_breach {
    breach_kind kind = breach_kind::none;
    block_facts block{};
    std::uint32_t address = 0;
    std::uint32_t offset = 0;
    std::uint8_t found[8] = {};
    std::uint8_t found_count = 0;
    std::optional<block_facts> below;
};

// Whether a ring node's free block is held in the quarantine.
inline bool held(const zoheap_node& n) noexcept {
    return (n.guard & zoheap::held_mark) != 0;
}

// The bytes of a node's block after its header; none for a size a damaged table gives below it.
inline std::uint32_t user_bytes(const zoheap_node& n) noexcept {
    return n.size >= zoheap::header_size ? n.size - zoheap::header_size : 0;
}

// The verdicts of fence_breach and fill_breach alone, for the guarded operations' own checks.
inline bool fence_intact(const zoheap_node& n) noexcept {
    const std::uint32_t fence = n.guard < user_bytes(n) ? n.guard : user_bytes(n);
    return machine::unchecked_mismatch(machine::far_pointer_of(n.start + n.size - fence), fence,
                                       zoheap::fence_byte) == fence;
}
inline bool fill_intact(const zoheap& heap, std::int16_t k, std::uint32_t end) noexcept {
    const zoheap_node& n = heap.nodes[k];
    const std::uint32_t from = n.start + zoheap::header_size;
    const std::uint32_t to = end < n.start + n.size ? end : n.start + n.size;
    const std::uint32_t length = to > from ? to - from : 0;
    return heap.header_at(n.start) == static_cast<std::uint16_t>(k) &&
           machine::unchecked_mismatch(machine::far_pointer_of(from), length, zoheap::fill_byte) ==
               length;
}

// The fence of block in use k, if it has one: the bytes its guard word counts, from the request's
// end to the block's end (never past the block, whatever the word says).
guard_breach fence_breach(const zoheap& heap, std::int16_t k) noexcept;

// The fill of free block k from its start up to linear address `end` (the block's end at most):
// its header holds k, every byte after it the fill pattern. For a piece about to be handed out,
// `end` is where the piece ends, the 2 bytes of the header that follows it included.
guard_breach fill_breach(const zoheap& heap, std::int16_t k, std::uint32_t end) noexcept;

// The guards' part of the whole-heap check, which verify runs after its structural checks, in
// this order: the quarantine's list (from `held_oldest`, `held_count` ring nodes, each free and
// held, linked up to `held_newest`, and no other node held); then node by node in table order,
// each block in use whose guard word counts fence bytes (within the block, then intact) and, with
// fill on, each free block (its header, then its fill). Answers the first broken one.
heap_verdict check_guards(const zoheap& heap) noexcept;

// What the guard behind a verdict of check_guards found at its node; kind `none` for any other
// verdict.
guard_breach breach_of_verdict(const zoheap& heap, heap_verdict found) noexcept;

// Gives block in use k, now holding a request of n bytes, the heap's fence: every byte after the
// request gets the pattern and its guard word counts them. With no fence set the block has none.
// For the guarded allocation, and for an operation that changes a block's request in place.
void lay_fence(zoheap& heap, std::int16_t k, std::uint32_t n) noexcept;

} // namespace zo
