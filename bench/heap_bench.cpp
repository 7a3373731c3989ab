// One stress-loop replacement (release a random slot, allocate a random size, draw the comment
// test) on the global heap, every pointer checked, beside the host's malloc/free on the same R250
// sequence; and the same steps on a heap of its own with each guard (fence 4, fill, quarantine 64,
// all three) beside that heap without them. Prints the ratios of their median times.
#include "bench/bench_support.hpp"
#include "machine/memory.hpp"
#include "test/r250.hpp"
#include "zoheap/global.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int slots = 300;
constexpr const char* original_comment = "original";
constexpr const char* use_comment = "this is a use comment";

// The stress test's own steps on `heap`: 300 commented blocks, then the replacements, then the
// release. Inline always, so that the global heap's benchmark is compiled for that one heap.
[[gnu::always_inline]] inline void replacements(benchmark::State& state, zo::zoheap& heap) {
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

void BM_zoheap_replacement(benchmark::State& state) {
    replacements(state, zo::global_heap);
}
BENCHMARK(BM_zoheap_replacement);

// A heap of the global heap's 500 nodes over a block of the global heap, with the guards given.
constexpr std::uint32_t guarded_region = 256 * 1024;
constexpr std::uint16_t guarded_nodes = 500;

void BM_guarded_replacement(benchmark::State& state, zo::heap_guards guards) {
    static zo::zoheap_node nodes[guarded_nodes];
    void* block = zo::global_heap.allocate(guarded_region + 16);
    const std::uint32_t start = (zo::machine::linear_address(block) + 15) & ~std::uint32_t{15};
    zo::zoheap heap{};
    if (!heap.init(nodes, guarded_nodes, zo::machine::far_pointer_of(start), guarded_region) ||
        !heap.set_guards(guards)) {
        state.SkipWithError("the guarded heap could not be built");
        return;
    }
    replacements(state, heap);
    zo::global_heap.release(block);
}
BENCHMARK_CAPTURE(BM_guarded_replacement, none, zo::heap_guards{0, false, 0});
BENCHMARK_CAPTURE(BM_guarded_replacement, fence, zo::heap_guards{4, false, 0});
BENCHMARK_CAPTURE(BM_guarded_replacement, fill, zo::heap_guards{0, true, 0});
BENCHMARK_CAPTURE(BM_guarded_replacement, quarantine, zo::heap_guards{0, false, 64});
BENCHMARK_CAPTURE(BM_guarded_replacement, all, zo::heap_guards{4, true, 64});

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
        const double unguarded = r.median("BM_guarded_replacement/none");
        for (const char* guard : {"fence", "fill", "quarantine", "all"}) {
            const double guarded = r.median(std::string("BM_guarded_replacement/") + guard);
            if (unguarded > 0 && guarded > 0) {
                std::fprintf(r.summary_stream(),
                             "guard %s: %.2f ns against %.2f ns unguarded, ratio %.2f\n", guard,
                             guarded, unguarded, guarded / unguarded);
            }
        }
    });
}
