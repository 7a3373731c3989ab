// Aligned allocation: an operation beside the core heap, whose own blocks are 2-byte aligned.
#pragma once

#include "zoheap/zoheap.hpp"

#include <cstdint>

namespace zo {

// The alignment of every block the heap's own allocate answers, and the largest one
// allocate_aligned gives (a paragraph, which is also the simulated memory's own alignment).
inline constexpr std::uint32_t block_alignment = 2;
inline constexpr std::uint32_t largest_alignment = 16;

// allocate_aligned(heap, alignment, n): allocates n bytes whose user pointer is a multiple of
// `alignment`, a power of two up to largest_alignment, with `comment` (null: none), as one
// operation; 1 and 2 are the heap's own alignment and go to allocate. The block is an ordinary
// one, released by release; the placement of ordinary requests does not change.
//  1. Counted for the checks as you go (heap_check_failure before anything changes).
//  2. Next fit from the rover, as allocate's: the first free block that holds the block (the
//     request and the heap's fence, rounded as allocate rounds them) at the first aligned place in
//     it, at a lead of 0 to alignment - 2 bytes past its start, is chosen and becomes the rover.
//     Blocks held in the quarantine are passed by.
//  3. The nodes it needs must be spare: one for the lead, a free block of its own that keeps the
//     chosen block's comment; one for the block unless the rest is handed out whole (at most
//     split_slack bytes larger).
//  4. No fit, or too few nodes: the oldest held block leaves the quarantine and the search runs
//     again; with none held, memory_error with the block size, or memory_failure EmptyList,
//     nothing changed but the rover.
//  5. With fill on, the piece handed out (and the header after it) must hold its fill
//     (heap_guard_failure, as allocate finds it).
//  6. The lead is carved off, then the block is taken from the rest as allocate takes it, with
//     the heap's fence after its n bytes.
void* allocate_aligned(zoheap& heap, std::uint32_t alignment, std::uint32_t n,
                       const char* comment = nullptr);

} // namespace zo
