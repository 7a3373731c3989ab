// heap_observer: what a higher layer asks a heap to tell it of its operations (zoheap::observe),
// as the recorder of ZOHEAP_OPTIONS page= does (views/page_option.cpp), which zoheap/ cannot
// include. The heap calls it on its watched path, so a heap that nothing observes pays nothing
// more than the one test of `watched`.
// - `every`: every this many operations (allocate, release, set_comment; at least 1), counted
//   from observe(), `moment(heap, n, context)` is called with the heap as n operations left it,
//   as the next one begins.
// - `failure(heap, e, context)`: each error an operation raises, before it leaves the operation;
//   the heap is then as the failure found it (a failing operation changes nothing).
// Neither may call an operation of the heap, nor throw.
#pragma once

#include "except/error.hpp"
#include "zoheap/zoheap.hpp"

#include <cstdint>

namespace zo {

struct heap_observer {
    std::uint32_t every;
    void (*moment)(const zoheap& heap, std::uint64_t operation, void* context);
    void (*failure)(const zoheap& heap, const error& e, void* context);
    void* context;
};

} // namespace zo
