// The C interface's views of the global heap: its dump, its checks and its statistics. None of
// them changes the heap.
#include "capi/session.hpp"
#include "views/stats.hpp"
#include "zoheap/global.hpp"
#include "zoheap/heap_errors.hpp"
#include "zoheap/zoheap.h"

#include <cstdio>

namespace {

// The verdict zo_check answers, the calling thread's own.
thread_local char verdict_text[512];

} // namespace

using zo::global_heap;

void zo_dump(void) noexcept {
    const zo::c_interface::session held;
    global_heap.dump();
}

// The verdict as a check as you go would raise it, its what() kept for the caller.
const char* zo_check(void) noexcept {
    const zo::c_interface::session held;
    const zo::heap_verdict found = global_heap.verify();
    if (found.verdict == nullptr) {
        return nullptr;
    }
    try {
        zo::raise_check_failure(global_heap, global_heap.operations, found);
    } catch (const zo::error& e) {
        std::snprintf(verdict_text, sizeof verdict_text, "%s", e.what());
    }
    return verdict_text;
}

void zo_check_every(unsigned n) noexcept {
    const zo::c_interface::session held;
    global_heap.check_every(n);
}

zo_stats zo_get_stats(void) noexcept {
    const zo::c_interface::session held;
    const zo::heap_statistics s = zo::gather_statistics(global_heap);
    return zo_stats{s.blocks_in_use, s.free_blocks,  s.bytes_in_use,
                    s.free_bytes,    s.largest_free, s.ring_nodes,
                    s.spare_nodes,   s.lowest_spare, s.fragmentation()};
}
