#include "views/stats.hpp"

#include <cstring>

namespace zo {

namespace {

bool same_comment(const char* a, const char* b) noexcept {
    return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}

// The slot of `comment` among the first `used`: a pointer already met is found without comparing
// texts, which the common case (every block of a literal) never needs.
std::uint16_t slot_of(std::span<const comment_usage> slots, std::uint16_t used,
                      const char* comment) noexcept {
    for (std::uint16_t i = 0; i < used; ++i) {
        if (slots[i].comment == comment) {
            return i;
        }
    }
    for (std::uint16_t i = 0; i < used; ++i) {
        if (same_comment(slots[i].comment, comment)) {
            return i;
        }
    }
    return used;
}

// Texts in byte order, the blocks without a comment after every text.
bool comes_before(const comment_usage& a, const comment_usage& b) noexcept {
    if (a.comment == nullptr || b.comment == nullptr) {
        return b.comment == nullptr && a.comment != nullptr;
    }
    return std::strcmp(a.comment, b.comment) < 0;
}

// Insertion sort: a handful of slots, and no library call that might allocate.
void sort_slots(std::span<comment_usage> slots) noexcept {
    for (std::size_t i = 1; i < slots.size(); ++i) {
        const comment_usage moved = slots[i];
        std::size_t j = i;
        for (; j > 0 && comes_before(moved, slots[j - 1]); --j) {
            slots[j] = slots[j - 1];
        }
        slots[j] = moved;
    }
}

} // namespace

heap_statistics gather_statistics(const zoheap& heap) noexcept {
    heap_statistics s{};
    for (std::int32_t k = 0; k < heap.node_capacity; ++k) {
        const zoheap_node& n = heap.nodes[k];
        if (n.prev == -1) {
            ++s.spare_nodes;
            continue;
        }
        ++s.ring_nodes;
        if (n.serial != 0) {
            ++s.blocks_in_use;
            s.bytes_in_use += n.size;
        } else {
            ++s.free_blocks;
            s.free_bytes += n.size;
            s.largest_free = n.size > s.largest_free ? n.size : s.largest_free;
        }
    }
    s.lowest_spare = heap.lowest_spare;
    return s;
}

comment_tally tally_comments(const zoheap& heap, std::span<comment_usage> slots) noexcept {
    comment_tally tally{};
    for (std::int32_t k = 0; k < heap.node_capacity; ++k) {
        const zoheap_node& n = heap.nodes[k];
        if (n.prev == -1 || n.serial == 0) {
            continue;
        }
        const std::uint16_t i = slot_of(slots, tally.used, n.comment);
        if (i == tally.used && i == slots.size()) {
            ++tally.other_blocks;
            tally.other_bytes += n.size;
            continue;
        }
        if (i == tally.used) {
            slots[i] = comment_usage{n.comment, 0, 0};
            ++tally.used;
        }
        ++slots[i].blocks;
        slots[i].bytes += n.size;
    }
    sort_slots(slots.first(tally.used));
    return tally;
}

} // namespace zo
