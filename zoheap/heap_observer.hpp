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

// The observer's bit of `watched` off while an observed operation runs, on again however it ends,
// so that the operation takes the path the checks and guards alone choose.
class unobserved {
  public:
    explicit unobserved(zoheap& heap) noexcept : heap_(heap) {
        heap_.watched = static_cast<std::uint8_t>(heap_.watched & ~zoheap::watch_observer);
    }
    ~unobserved() {
        heap_.watched = static_cast<std::uint8_t>(heap_.watched | zoheap::watch_observer);
    }
    unobserved(const unobserved&) = delete;
    unobserved& operator=(const unobserved&) = delete;

  private:
    zoheap& heap_;
};

// An observed operation, of the core (zoheap/heap_observer.cpp) or beside it
// (zoheap/node_edits.hpp), for a heap with an observer: tells the observer of the heap after a
// multiple of its interval, counts the operation, then runs it unobserved, telling of a failure
// on its way out.
template <class Operation> auto run_observed(zoheap& heap, Operation operation) {
    const heap_observer& o = *heap.observer;
    if (heap.observed != 0 && heap.observed % o.every == 0) {
        o.moment(heap, heap.observed, o.context);
    }
    ++heap.observed;
    const unobserved quiet(heap);
    try {
        return operation();
    } catch (const error& e) {
        o.failure(heap, e, o.context);
        throw;
    }
}

} // namespace zo
