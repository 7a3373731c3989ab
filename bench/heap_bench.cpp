// One stress-loop replacement (release a random slot, allocate a random size, draw the comment
// test) on the global heap, every pointer checked, beside the host's malloc/free on the same R250
// sequence. Prints the ratio of their median times per replacement.
#include "bench/bench_support.hpp"
#include "test/r250.hpp"
#include "zoheap/global.hpp"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int slots = 300;
constexpr const char* original_comment = "original";
constexpr const char* use_comment = "this is a use comment";

// The stress test's own steps: 300 commented blocks, then the replacements, then the release.
void BM_zoheap_replacement(benchmark::State& state) {
    zo::zoheap& heap = zo::global_heap;
    void* blocks[slots];
    zo::r250_init();
    for (void*& b : blocks) {
        b = heap.allocate(zo::r250_next() % 100);
        heap.set_comment(b, original_comment);
    }
    for (auto _ : state) {
        const auto i = static_cast<std::uint16_t>(zo::r250_next() % slots);
        heap.release(blocks[i]);
        blocks[i] = heap.allocate(zo::r250_next() % 200);
        if (zo::r250_next() % 15 == 0) {
            heap.set_comment(blocks[i], use_comment);
        }
        benchmark::DoNotOptimize(blocks[i]);
    }
    for (void* b : blocks) {
        heap.release(b);
    }
}
BENCHMARK(BM_zoheap_replacement);

// The same steps on the host's allocator; the comment goes to a table of its own.
void BM_host_malloc_replacement(benchmark::State& state) {
    void* blocks[slots];
    const char* comments[slots];
    zo::r250_init();
    for (int i = 0; i < slots; ++i) {
        blocks[i] = std::malloc(zo::r250_next() % 100);
        comments[i] = original_comment;
    }
    for (auto _ : state) {
        const auto i = static_cast<std::uint16_t>(zo::r250_next() % slots);
        std::free(blocks[i]);
        blocks[i] = std::malloc(zo::r250_next() % 200);
        comments[i] = nullptr;
        if (zo::r250_next() % 15 == 0) {
            comments[i] = use_comment;
        }
        benchmark::DoNotOptimize(blocks[i]);
        benchmark::DoNotOptimize(comments[i]);
    }
    for (void* b : blocks) {
        std::free(b);
    }
}
BENCHMARK(BM_host_malloc_replacement);

} // namespace

int main(int argc, char** argv) {
    return zo::bench::run_benchmarks(argc, argv, [](const zo::bench::median_reporter& r) {
        const double heap = r.median("BM_zoheap_replacement");
        const double host = r.median("BM_host_malloc_replacement");
        if (heap > 0 && host > 0) {
            std::fprintf(r.summary_stream(),
                         "replacement: zoheap %.2f ns, host malloc %.2f ns, ratio %.2f\n", heap,
                         host, heap / host);
        }
    });
}
