// The observed operations: counted, then run as without the observer (its bit of `watched` off
// meanwhile, so the operation takes the path the checks and guards alone choose), a failure told
// to the observer on its way out.
#include "zoheap/heap_observer.hpp"

namespace zo {

namespace {

// The observer's bit of `watched` off while the operation runs, on again however it ends.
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

// Tells the observer of the heap after a multiple of its interval, counts the operation, then
// runs it, telling of a failure.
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

} // namespace

void zoheap::observe(const heap_observer* o) noexcept {
    observer = o;
    observed = 0;
    watched = static_cast<std::uint8_t>((watched & ~watch_observer) |
                                        (o != nullptr ? watch_observer : 0));
}

void* zoheap::observed_allocate(std::uint32_t n) {
    return run_observed(*this, [&] { return allocate(n); });
}

void zoheap::observed_release(void* p) {
    run_observed(*this, [&] { release(p); });
}

void zoheap::observed_set_comment(void* p, const char* text) {
    run_observed(*this, [&] { set_comment(p, text); });
}

} // namespace zo
