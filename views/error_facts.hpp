// What an error's report points at in the heap, as the page marks it: the refused pointer, the
// blocks the heap found there, the node a whole-heap check found broken. Gathered from the error
// object when the report is recorded; the blocks are those of the heap as it was at the raise,
// which the snapshot of the error shows unchanged.
#pragma once

#include "except/error.hpp"
#include "except/error_classes.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace zo {

// page_fact: one thing a report points at. `role` says what it is, a fixed word:
// - "pointer": the pointer refused, at linear address `address`; `header` the node index its
//   header holds, when the header lies inside the region.
// - "here": `block`, the block that starts at the refused pointer's header: one whose header was
//   overwritten, or a released one (a second release, a stale pointer).
// - "named": `block`, the block in use that the refused pointer's header names.
// - "below": `block`, the block below the refused pointer's header (the likely writer past its
//   end, or the block the pointer points into).
// - "check": `node`, the node a whole-heap check found broken, with its `verdict`.
// - "guarded": `block`, the block whose fence, fill or header a guard found changed, at linear
//   address `address`; with "below", for a changed header, the block that ends where it starts.
struct page_fact {
    const char* role;
    std::optional<std::uint32_t> address{};
    std::optional<std::uint16_t> header{};
    std::optional<block_facts> block{};
    std::int32_t node = -1;
    const char* verdict = nullptr;
};

// The facts of `e`, most telling first (the block a fault most likely came from, before the
// pointer); none for an error that points at nothing in the heap. A whole-heap check's facts of a
// damaged header come as a refused pointer's do, then its node.
std::vector<page_fact> facts_of_error(const error& e);

} // namespace zo
