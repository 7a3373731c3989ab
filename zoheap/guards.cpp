// The watched path of a heap: its operations while checks as you go or guards are on, out of line
// so that the inline plain operations stay as they are (an observer, zoheap/heap_observer.cpp,
// is told of them first). With guards, each operation keeps the guards' invariants:
// - A block in use allocated with a fence holds the fence pattern in the bytes its guard word
//   counts, from its request's end to its end.
// - With fill on, every free block holds its node in its header and the fill pattern after it,
//   held blocks among them: a release fills the block, a merge fills the headers it absorbs and
//   writes the merged block's node into its header, a split writes the remainder's.
// - A held block is free (serial 0), keeps its node and its comment, and is never handed out or
//   merged; it is merged with its free neighbours when it leaves the quarantine, oldest first.
//   With fill on, its fill is checked as it leaves, before the operation that lets it go changes
//   anything: the last moment a write into it can be named as a write into that block.
#include "zoheap/guards.hpp"
#include "machine/memory.hpp"
#include "machine/memory_checker.hpp"
#include "zoheap/zoheap.hpp"

namespace zo {

namespace {

std::byte* at(std::uint32_t a) {
    return machine::far_pointer_of(a);
}

} // namespace

void* zoheap::watched_allocate(std::uint32_t n) {
    if ((watched & watch_observer) != 0) {
        return observed_allocate(n);
    }
    if ((watched & watch_checks) != 0) {
        checked_operation();
    }
    return (watched & watch_guards) != 0 ? guarded_allocate(n) : plain_allocate(n);
}

void zoheap::watched_release(void* p) {
    if ((watched & watch_observer) != 0) {
        return observed_release(p);
    }
    if ((watched & watch_checks) != 0) {
        checked_operation();
    }
    if ((watched & watch_guards) != 0) {
        guarded_release(p);
    } else {
        plain_release(p);
    }
}

void zoheap::watched_set_comment(void* p, const char* text) {
    if ((watched & watch_observer) != 0) {
        return observed_set_comment(p, text);
    }
    if ((watched & watch_checks) != 0) {
        checked_operation();
    }
    if ((watched & watch_guards) != 0) {
        guarded_set_comment(p, text);
    } else {
        nodes[node_of(p)].comment = text;
    }
}

bool zoheap::set_guards(heap_guards chosen) {
    if (chosen.fence > most_fence || chosen.quarantine > most_quarantined) {
        return false;
    }
    const bool fill_switched_on = chosen.fill && !guards.fill;
    guards = chosen;
    if (fill_switched_on) {
        fill_free_blocks();
    }
    while (held_count > guards.quarantine) {
        let_oldest_go();
    }
    watched = static_cast<std::uint8_t>((watched & (watch_checks | watch_observer)) |
                                        (needs_guarded_path() ? watch_guards : 0));
    return true;
}

// A guard set, a block held, or a block in use with a fence that its release must check.
bool zoheap::needs_guarded_path() const noexcept {
    if (guards.fence != 0 || guards.fill || guards.quarantine != 0 || held_count != 0) {
        return true;
    }
    for (std::int32_t k = 0; k < node_capacity; ++k) {
        if (nodes[k].prev != -1 && nodes[k].serial != 0 && nodes[k].guard != 0) {
            return true;
        }
    }
    return false;
}

void zoheap::fill_free_blocks() noexcept {
    for (std::int32_t k = 0; k < node_capacity; ++k) {
        const zoheap_node& n = nodes[k];
        if (n.prev != -1 && n.serial == 0) {
            machine::unchecked_store_word(at(n.start), static_cast<std::uint16_t>(k));
            machine::unchecked_fill(at(n.start + header_size), n.size - header_size, fill_byte);
        }
    }
}

// As the plain allocation, for a block with the fence after the request: the piece handed out
// has its fill checked first (with the header of the remainder that follows it), the remainder
// of a split gets its node in its header, the new block its fence.
void* zoheap::guarded_allocate(std::uint32_t n) {
    if (n > largest_request - guards.fence) [[unlikely]] {
        raise_no_fit(n);
    }
    const std::uint32_t b = (n + guards.fence + 3) & ~std::uint32_t{1};
    const std::int16_t k = guarded_fit(b);
    const std::uint32_t start = nodes[k].start;
    const bool whole = nodes[k].size <= b + static_cast<std::uint32_t>(split_slack);
    if (guards.fill) {
        const std::uint32_t piece_end = whole ? start + nodes[k].size : start + b + header_size;
        if (!fill_intact(*this, k, piece_end)) {
            raise_fill_changed(k, piece_end);
        }
    }
    std::int16_t m = k;
    if (whole) {
        nodes[k].serial = next_alloc_serial();
        nodes[k].comment = nullptr;
    } else {
        m = split(k, b);
        if (guards.fill) {
            machine::unchecked_store_word(at(start + b), static_cast<std::uint16_t>(k));
        }
    }
    std::byte* block = at(start);
    machine::unchecked_store_word(block, static_cast<std::uint16_t>(m));
    lay_fence(*this, m, n);
    machine::checker_block_in_use(block + header_size, n);
    return block + header_size;
}

// Next fit that passes held blocks by. When nothing fits, or the block chosen needs a split and
// no node is spare, the oldest held block leaves the quarantine (merging frees space and nodes)
// until the request can be served; with none held, the plain failure. One search is enough: a
// block leaving the quarantine changes no block but itself and the neighbours it absorbs, so the
// block chosen stays the choice unless it was absorbed, and then the merged block fits; with
// nothing chosen, only a merged block that fits can serve.
std::int16_t zoheap::guarded_fit(std::uint32_t b) {
    std::int16_t k = unheld_fit(b);
    for (;;) {
        if (k != -1) {
            rover = k;
            if (nodes[k].size <= b + static_cast<std::uint32_t>(split_slack) || spare_head != -1) {
                return k;
            }
        }
        if (held_count == 0) {
            if (k == -1) {
                raise_no_fit(b);
            }
            raise_empty_list();
        }
        check_leaving_fill(false);
        const std::int16_t s = let_oldest_go();
        if (k == -1 ? nodes[s].size >= b : nodes[k].prev == -1) {
            k = s;
        }
    }
}

// In a guarded heap a free block not held has guard word 0: one test of three fields, hidden from
// the optimizer as `fits` is, so that the walk stays one branch a block.
std::int16_t zoheap::unheld_fit(std::uint32_t b) const noexcept {
    std::int16_t k = rover;
    for (std::uint16_t visited = 0; visited < block_count; ++visited) {
        const zoheap_node& node = nodes[k];
        bool fit = (node.serial == 0) & (node.guard == 0) & (node.size >= b);
        __asm__("" : "+r"(fit));
        if (fit) {
            return k;
        }
        k = node.next;
    }
    return -1;
}

// The pointer is checked as the plain release checks it, then the block's fence; the released
// block is filled, then held, or merged at once without a quarantine.
void zoheap::guarded_release(void* p) {
    if (p == nullptr) {
        return;
    }
    const std::int16_t k = live_node(p);
    if (k < 0) [[unlikely]] {
        reject_release(p, k);
    }
    zoheap_node& node = nodes[k];
    if (node.guard != 0 && !fence_intact(node)) {
        raise_fence_changed(k, true);
    }
    if (guards.fill && guards.quarantine != 0 && held_count >= guards.quarantine) {
        check_leaving_fill(true);
    }
    node.serial = 0;
    node.guard = 0;
    machine::checker_block_released(p, node.size - header_size);
    if (guards.fill) {
        machine::unchecked_fill(p, node.size - header_size, fill_byte);
    }
    if (guards.quarantine == 0) {
        rover = k;
        settle(k);
        return;
    }
    hold(k);
    if (held_count > guards.quarantine) {
        let_oldest_go();
    }
}

void zoheap::guarded_set_comment(void* p, const char* text) {
    const std::int16_t k = node_of(p);
    if (nodes[k].guard != 0 && !fence_intact(nodes[k])) {
        raise_fence_changed(k, false);
    }
    nodes[k].comment = text;
}

// The youngest held block: its link ends the list.
void zoheap::hold(std::int16_t k) noexcept {
    nodes[k].guard = held_mark | held_end;
    if (held_newest != -1) {
        nodes[held_newest].guard = static_cast<std::uint16_t>(held_mark | k);
    } else {
        held_oldest = k;
    }
    held_newest = k;
    ++held_count;
}

// With fill on, the oldest held block, about to leave the quarantine, holds its fill: else
// heap_guard_failure names it, raised for the release or the allocation that lets it go.
void zoheap::check_leaving_fill(bool at_release) const {
    if (!guards.fill || held_oldest < 0 || held_oldest >= node_capacity) {
        return;
    }
    const zoheap_node& n = nodes[held_oldest];
    if (!fill_intact(*this, held_oldest, n.start + n.size)) {
        raise_held_written(held_oldest, at_release);
    }
}

// The oldest held block leaves the quarantine and merges; answers its node. A link outside the
// table (a damaged one) ends the list there; the whole-heap check reports it.
std::int16_t zoheap::let_oldest_go() noexcept {
    const std::int16_t k = held_oldest;
    const std::uint16_t link = nodes[k].guard & held_end;
    --held_count;
    if (held_count == 0 || link == held_end || link >= node_capacity) {
        held_oldest = -1;
        held_newest = -1;
        held_count = 0;
    } else {
        held_oldest = static_cast<std::int16_t>(link);
    }
    nodes[k].guard = 0;
    settle(k);
    return k;
}

// Free block k, not held, absorbs its free neighbours that are not held (never across the wrap),
// as the plain release merges. A rover it absorbed moves to it; otherwise the rover stays, so a
// block leaving the quarantine does not draw the next search away from where the last one
// ended. With fill on, the headers it absorbed become fill and its own node goes into the merged
// block's header.
void zoheap::settle(std::int16_t k) noexcept {
    zoheap_node& n = nodes[k];
    const std::uint32_t start = n.start;
    const std::uint32_t end = n.start + n.size;
    release_state r{k, start, n.size, end, spare_head, block_count};
    merge_backwards<true>(r);
    merge_forwards<true>(r);
    n.start = r.start;
    n.size = r.size;
    spare_head = r.spare_head;
    block_count = r.block_count;
    if (nodes[rover].prev == -1) {
        rover = k;
    }
    if (guards.fill) {
        if (r.start != start) {
            machine::unchecked_fill(at(start), header_size, fill_byte);
            machine::unchecked_store_word(at(r.start), static_cast<std::uint16_t>(k));
        }
        if (r.start + r.size != end) {
            machine::unchecked_fill(at(end), header_size, fill_byte);
        }
    }
}

void lay_fence(zoheap& heap, std::int16_t k, std::uint32_t n) noexcept {
    zoheap_node& node = heap.nodes[k];
    if (heap.guards.fence == 0) {
        node.guard = 0;
        return;
    }
    const std::uint32_t past = node.size - zoheap::header_size - n;
    machine::unchecked_fill(at(node.start + zoheap::header_size + n), past, zoheap::fence_byte);
    node.guard = static_cast<std::uint16_t>(past);
}

} // namespace zo
