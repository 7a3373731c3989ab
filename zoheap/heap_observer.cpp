// The observed operations: each runs as run_observed runs it (zoheap/heap_observer.hpp).
#include "zoheap/heap_observer.hpp"

namespace zo {

void zoheap::observe(const heap_observer* o) noexcept {
    observer = o;
    // Restarts the count, so with `every` at 4 the first moment comes as the fifth operation
    // begins.
    observed = 0;
    // Other bits of `watched` stay; run_observed dereferences `observer` untested, so a null one
    // clears the bit.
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
