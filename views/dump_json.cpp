/*
 * Writes a heap into the caller's open JSON object in a single forward pass: the two list
 * positions, then the totals with the per-comment counts nested inside them, then the nodes.
 * Totals and comment counts come from the statistics helpers, while the node part reads the node
 * table directly. No state is kept between calls. The order of calls on the line is the order of
 * the output, so each nested object or array must be closed before the next sibling key.
 */
#include "views/dump_json.hpp"

#include "views/stats.hpp"

#include <array>
#include <charconv>
#include <concepts>
#include <cstring>
#include <string_view>

namespace zo {

namespace {

constexpr std::size_t widest_number = 11; // a 32-bit value with its sign
// The fixed texts of a node's fragment (at most about 110 bytes), six numbers and the longest
// verdict ("forward pointer mismatch"), with room to spare.
constexpr std::size_t node_fragment_room = 256;

void write_comments(const zoheap& heap, json_line& line) {
    std::array<comment_usage, json_comment_slots> slots;
    // The tally fills the local slots and says how many it used; only those are read below, as the
    // array has no initialiser here.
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
    // Must come before the closing call, since it adds its two keys to the still open statistics
    // object.
    write_comments(heap, line);
    line.end_object();
}

char* put(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

template <std::integral T> char* put_number(char* at, T value) {
    // Writes no terminator and returns the end of the digits. The longest 32-bit value,
    // -2147483648, takes exactly 11 characters.
    return std::to_chars(at, at + widest_number, value).ptr;
}

// A node's object. Every member but the comment is written at once into one fragment: the keys
// are fixed and the status and verdict are fixed texts that need no escaping.
void write_node(const zoheap& heap, std::int32_t k, json_line& line) {
    const zoheap_node& n = heap.nodes[k];
    const std::string_view verdict = heap.check_node(k, heap.region_start, heap.region_end);
    char fragment[node_fragment_room];
    char* at = put(fragment, "{\"node\":");
    at = put_number(at, k);
    at = put(at, ",\"address\":");
    at = put_number(at, n.start);
    // Serial 0 marks a free node, so a free node also shows "serial":0.
    at = put(at,
             n.serial != 0 ? ",\"status\":\"in use\",\"size\":" : ",\"status\":\"free\",\"size\":");
    at = put_number(at, n.size);
    at = put(at, ",\"serial\":");
    at = put_number(at, n.serial);
    at = put(at, ",\"next\":");
    at = put_number(at, n.next);
    at = put(at, ",\"prev\":");
    at = put_number(at, n.prev);
    at = put(at, ",\"verdict\":\"");
    at = put(at, verdict);
    // The fragment stops after the comment's key: its value goes through text() because it is not
    // a fixed string, and end_object() closes the brace that the fragment opened.
    at = put(at, "\",\"comment\":");
    line.fragment(std::string_view(fragment, static_cast<std::size_t>(at - fragment)))
        .text(n.comment)
        .end_object();
}

} // namespace

void dump_json(const zoheap& heap, json_line& line) {
    line.key("free_list").number(heap.spare_head).key("rover").number(heap.rover);
    write_statistics(heap, line);
    line.key("nodes").begin_array();
    for (std::int32_t k = 0; k < heap.node_capacity; ++k) {
        // A prev of -1 marks a node outside the ring. Walking by index rather than along next
        // keeps the loop finite even when the links are damaged.
        if (heap.nodes[k].prev != -1) {
            write_node(heap, k, line);
        }
    }
    line.end_array();
}

} // namespace zo
