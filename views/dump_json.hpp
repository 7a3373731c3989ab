// The heap's dump as JSON: the members that describe a zoheap, written into an object that the
// caller has opened on a json_line, so that the caller can add members of its own around them.
// A pure reader of the heap like the text dump: it never allocates and never changes the heap.
#pragma once

#include "views/json_line.hpp"
#include "zoheap/zoheap.hpp"

namespace zo {

// Use comments told apart in "comments"; the blocks of any further comment count as "other".
inline constexpr std::size_t json_comment_slots = 16;

// Writes, in this order:
//   "free_list" and "rover": the header line's two nodes;
//   "statistics": {"blocks_in_use", "bytes_in_use", "free_blocks", "free_bytes",
//     "largest_free", "fragmentation" (three decimals), "ring_nodes", "spare_nodes",
//     "lowest_spare", "comments": [{"comment", "blocks", "bytes"}...] (null for no comment),
//     "other": {"blocks", "bytes"}};
//   "nodes": one object per ring node in node order, as the text dump lists them: {"node",
//     "address" (the linear address as a number), "status" ("in use" or "free"), "size",
//     "serial", "next", "prev", "verdict", "comment" (null for none)}.
void dump_json(const zoheap& heap, json_line& line);

} // namespace zo
