// The stress loop's replacement (release a random slot, allocate a random size) through the C
// interface with its lock, through it without the lock (ZOHEAP_OPTIONS threads=0), and on the
// global heap's C++ operations, on the same R250 sequence. Prints the ratios of their medians:
// the lock's cost and the cost of the C interface without it.
#include "bench/bench_support.hpp"
#include "capi/session.hpp"
#include "test/r250.hpp"
#include "zoheap/global.hpp"
#include "zoheap/zoheap.h"

#include <cstdio>

namespace {

constexpr int slots = 300;

template <class Allocate, class Release>
void replacements(benchmark::State& state, Allocate allocate, Release release) {
    void* blocks[slots];
    zo::r250_init();
    for (void*& b : blocks) {
        b = allocate(zo::r250_next() % 100);
    }
    for (auto _ : state) {
        const auto i = static_cast<std::uint16_t>(zo::r250_next() % slots);
        release(blocks[i]);
        // The new block escapes as a value: DoNotOptimize of the slot itself (an in-out operand of
        // two alternatives) lets GCC 12 at -O3 leave the slot's old pointer in memory.
        void* const block = allocate(zo::r250_next() % 200);
        blocks[i] = block;
        benchmark::DoNotOptimize(block);
    }
    for (void* b : blocks) {
        release(b);
    }
}

void BM_c_interface_locked(benchmark::State& state) {
    zo::c_interface::set_locking(true);
    replacements(state, zo_malloc, zo_free);
}
BENCHMARK(BM_c_interface_locked);

void BM_c_interface_unlocked(benchmark::State& state) {
    zo::c_interface::set_locking(false);
    replacements(state, zo_malloc, zo_free);
    zo::c_interface::set_locking(true);
}
BENCHMARK(BM_c_interface_unlocked);

void BM_cpp_global_heap(benchmark::State& state) {
    replacements(
        state,
        [](std::size_t n) { return zo::global_heap.allocate(static_cast<std::uint32_t>(n)); },
        [](void* p) { zo::global_heap.release(p); });
}
BENCHMARK(BM_cpp_global_heap);

} // namespace

int main(int argc, char** argv) {
    return zo::bench::run_benchmarks(argc, argv, [](const zo::bench::median_reporter& r) {
        const double locked = r.median("BM_c_interface_locked");
        const double unlocked = r.median("BM_c_interface_unlocked");
        const double cpp = r.median("BM_cpp_global_heap");
        if (locked > 0 && unlocked > 0 && cpp > 0) {
            std::printf("replacement: C locked %.2f ns, C unlocked %.2f ns, C++ %.2f ns; "
                        "lock %.2fx, C interface without it %.2fx\n",
                        locked, unlocked, cpp, locked / unlocked, unlocked / cpp);
        }
    });
}
