// One stress-loop replacement (release a random slot, allocate a random size, draw the comment
// test) on the diagnostic heap beside the host's malloc/free on the same R250 sequence.
#include "test/r250.hpp"
#include "zoheap/global.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int slots = 300;
constexpr const char* use_comment = "this is a use comment";

// A private heap of the global heap's shape: 500 nodes over a region of the global heap.
struct bench_heap {
    static constexpr std::uint32_t region_size = 160 * 1024;
    zo::zoheap_node nodes[500];
    zo::zoheap heap{};
    void* region;
    bench_heap() : region(zo::global_heap.allocate(region_size)) {
        if (!heap.init(nodes, 500, region, region_size)) {
            std::abort();
        }
    }
    ~bench_heap() { zo::global_heap.release(region); }
};

void BM_zoheap_replacement(benchmark::State& state) {
    bench_heap h;
    void* blocks[slots];
    zo::r250_init();
    for (void*& b : blocks) {
        b = h.heap.allocate(zo::r250_next() % 100);
    }
    for (auto _ : state) {
        const auto i = static_cast<std::uint16_t>(zo::r250_next() % slots);
        h.heap.release(blocks[i]);
        blocks[i] = h.heap.allocate(zo::r250_next() % 200);
        if (zo::r250_next() % 15 == 0) {
            h.heap.set_comment(blocks[i], use_comment);
        }
        benchmark::DoNotOptimize(blocks[i]);
    }
    for (void* b : blocks) {
        h.heap.release(b);
    }
}
BENCHMARK(BM_zoheap_replacement);

void BM_host_malloc_replacement(benchmark::State& state) {
    void* blocks[slots];
    const char* comments[slots] = {};
    zo::r250_init();
    for (void*& b : blocks) {
        b = std::malloc(zo::r250_next() % 100);
    }
    for (auto _ : state) {
        const auto i = static_cast<std::uint16_t>(zo::r250_next() % slots);
        std::free(blocks[i]);
        blocks[i] = std::malloc(zo::r250_next() % 200);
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

// Reports as usual and keeps the time per iteration of each benchmark, to print their ratio.
class ratio_reporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double time_of(const std::string& name) const {
        const auto it = times_.find(name);
        return it == times_.end() ? 0.0 : it->second;
    }

  private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double heap = reporter.time_of("BM_zoheap_replacement");
    const double host = reporter.time_of("BM_host_malloc_replacement");
    if (heap > 0 && host > 0) {
        std::printf("zoheap / host malloc time per replacement: %.2f\n", heap / host);
    }
    benchmark::Shutdown();
    return 0;
}
