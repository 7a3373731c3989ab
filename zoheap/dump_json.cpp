/*
 * Writes the state of a heap as members of a JSON object: two list heads, the totals with usage
 * per comment, then one object per node in the ring. All output goes through the one json_line
 * passed down, whose comma state carries over from call to call, so the order of calls is the
 * order of the members. The heap is only read.
 */
#include "zoheap/dump_json.hpp"

#include "zoheap/stats.hpp"

#include <array>

namespace zo {

namespace {

void write_comments(const zoheap& heap, json_line& line) {
    // Left unset here: only the first tally.used entries are read below, and blocks that got no
    // slot are counted under "other".
    std::array<comment_usage, json_comment_slots> slots;
    const comment_tally tally = tally_comments(heap, slots);
    line.key("comments").begin_array();
    for (std::uint16_t i = 0; i < tally.used; ++i) {
        line.begin_object()
            .key("comment")
            .text(slots[i].comment)
            .key("blocks")
            .number(slots[i].blocks)
            .key("bytes")
            .number(slots[i].bytes)
            .end_object();
    }
    line.end_array();
    line.key("other")
        .begin_object()
        .key("blocks")
        .number(tally.other_blocks)
        .key("bytes")
        .number(tally.other_bytes)
        .end_object();
}

void write_statistics(const zoheap& heap, json_line& line) {
    const heap_statistics s = gather_statistics(heap);
    line.key("statistics")
        .begin_object()
        .key("blocks_in_use")
        .number(s.blocks_in_use)
        .key("bytes_in_use")
        .number(s.bytes_in_use)
        .key("free_blocks")
        .number(s.free_blocks)
        .key("free_bytes")
        .number(s.free_bytes)
        .key("largest_free")
        .number(s.largest_free)
        .key("fragmentation")
        .decimal(s.fragmentation(), 3)
        .key("ring_nodes")
        .number(s.ring_nodes)
        .key("spare_nodes")
        .number(s.spare_nodes)
        .key("lowest_spare")
        .number(s.lowest_spare);
    // Called before the object closes, so "comments" and "other" become members of "statistics".
    write_comments(heap, line);
    line.end_object();
}

// The caller passes only ring nodes. A null comment comes out as JSON null, not as an empty text;
// serial 0 marks a free block.
void write_node(const zoheap& heap, std::int32_t k, json_line& line) {
    const zoheap_node& n = heap.nodes[k];
    line.begin_object()
        .key("node")
        .number(k)
        .key("address")
        .number(n.start)
        .key("status")
        .text(n.serial != 0 ? "in use" : "free")
        .key("size")
        .number(n.size)
        .key("serial")
        .number(n.serial)
        .key("next")
        .number(n.next)
        .key("prev")
        .number(n.prev)
        .key("verdict")
        .text(heap.check_node(k, heap.region_start, heap.region_end))
        .key("comment")
        .text(n.comment)
        .end_object();
}

} // namespace

// The caller has an object open on the line, and closes it and ends the line afterwards, since
// only keys and their values are written here.
void dump_json(const zoheap& heap, json_line& line) {
    // "free_list" is the head of the spare nodes, not a free block.
    line.key("free_list").number(heap.spare_head).key("rover").number(heap.rover);
    write_statistics(heap, line);
    line.key("nodes").begin_array();
    // Goes by table index, not by address; a reader rebuilds the ring order from "next" and
    // "prev".
    for (std::int32_t k = 0; k < heap.node_capacity; ++k) {
        // A prev of -1 marks a node outside the ring, which describes no block.
        if (heap.nodes[k].prev != -1) {
            write_node(heap, k, line);
        }
    }
    line.end_array();
}

} // namespace zo
