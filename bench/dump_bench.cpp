// One dump of the global heap as the stress test leaves it (about 470 lines), beside formatting
// the same text with one snprintf per line and writing it at once, both to /dev/null and to a
// file. Prints the ratio of their median times for each destination.
#include "bench/bench_support.hpp"
#include "machine/console.hpp"
#include "test/r250.hpp"
#include "zoheap/global.hpp"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int slots = 300;

// The global heap after the stress test's first 100,000 replacements. Built once.
void prepare_heap() {
    static bool prepared = false;
    if (prepared) {
        return;
    }
    prepared = true;
    static void* blocks[slots];
    zo::r250_init();
    for (void*& b : blocks) {
        b = zo::global_heap.allocate(zo::r250_next() % 100);
        zo::global_heap.set_comment(b, "original");
    }
    for (int n = 0; n < 100000; ++n) {
        const auto i = static_cast<std::uint16_t>(zo::r250_next() % slots);
        zo::global_heap.release(blocks[i]);
        blocks[i] = zo::global_heap.allocate(zo::r250_next() % 200);
        if (zo::r250_next() % 15 == 0) {
            zo::global_heap.set_comment(blocks[i], "this is a use comment");
        }
    }
}

// File descriptor 1 on /dev/null or on a scratch file while it lives; the file is emptied every
// 1024 rounds, outside the timing, so that it stays in the page cache.
class standard_output_on {
  public:
    standard_output_on(benchmark::State& state, bool to_file) : state_(state), to_file_(to_file) {
        zo::machine::console_flush();
        std::fflush(stdout);
        saved_ = ::dup(1);
        std::string scratch = (std::filesystem::temp_directory_path() / "zo-dump-XXXXXX").string();
        const int fd = to_file ? ::mkstemp(scratch.data()) : ::open("/dev/null", O_WRONLY);
        if (fd < 0 || saved_ < 0) {
            std::abort();
        }
        if (to_file) {
            ::unlink(scratch.c_str());
        }
        ::dup2(fd, 1);
        ::close(fd);
    }
    ~standard_output_on() {
        ::dup2(saved_, 1);
        ::close(saved_);
    }
    standard_output_on(const standard_output_on&) = delete;
    standard_output_on& operator=(const standard_output_on&) = delete;

    void next_round() {
        if (to_file_ && ++rounds_ % 1024 == 0) {
            state_.PauseTiming();
            if (::ftruncate(1, 0) != 0 || ::lseek(1, 0, SEEK_SET) != 0) {
                std::abort();
            }
            state_.ResumeTiming();
        }
    }

  private:
    benchmark::State& state_;
    bool to_file_;
    int saved_ = -1;
    long rounds_ = 0;
};

void dump_once(benchmark::State& state, bool to_file) {
    prepare_heap();
    standard_output_on out(state, to_file);
    for (auto _ : state) {
        zo::global_heap.dump();
        out.next_round();
    }
}

// The same text: the header line and, per ring node, its verdict and one snprintf; one write.
void snprintf_once(benchmark::State& state, bool to_file) {
    prepare_heap();
    const zo::zoheap& h = zo::global_heap;
    static char text[64 * 1024];
    standard_output_on out(state, to_file);
    for (auto _ : state) {
        std::size_t used = static_cast<std::size_t>(std::snprintf(
            text, sizeof text, "free list at %d, rover at %d\n", h.spare_head, h.rover));
        for (std::int32_t k = 0; k < h.node_capacity; ++k) {
            const zo::zoheap_node& n = h.nodes[k];
            if (n.prev == -1) {
                continue;
            }
            const char* verdict = h.check_node(k, h.region_start, h.region_end);
            used += static_cast<std::size_t>(std::snprintf(
                text + used, sizeof text - used, "%3d: %05lx %c %6ld %5u   %3d %3d  %-17s %s\n",
                static_cast<int>(k), static_cast<unsigned long>(n.start), n.serial != 0 ? '+' : '-',
                static_cast<long>(n.size), static_cast<unsigned>(n.serial), n.next, n.prev, verdict,
                n.comment != nullptr ? n.comment : ""));
        }
        if (::write(1, text, used) != static_cast<ssize_t>(used)) {
            std::abort();
        }
        out.next_round();
    }
}

void BM_dump_to_null(benchmark::State& state) {
    dump_once(state, false);
}
void BM_snprintf_to_null(benchmark::State& state) {
    snprintf_once(state, false);
}
void BM_dump_to_file(benchmark::State& state) {
    dump_once(state, true);
}
void BM_snprintf_to_file(benchmark::State& state) {
    snprintf_once(state, true);
}
BENCHMARK(BM_dump_to_null);
BENCHMARK(BM_snprintf_to_null);
BENCHMARK(BM_dump_to_file);
BENCHMARK(BM_snprintf_to_file);

} // namespace

int main(int argc, char** argv) {
    return zo::bench::run_benchmarks(argc, argv, [](const zo::bench::median_reporter& r) {
        for (const char* to : {"null", "file"}) {
            const double dump = r.median(std::string("BM_dump_to_") + to);
            const double reference = r.median(std::string("BM_snprintf_to_") + to);
            if (dump > 0 && reference > 0) {
                std::fprintf(r.summary_stream(),
                             "dump to %s: %.1f us, snprintf per line %.1f us, ratio %.2f\n", to,
                             dump / 1000, reference / 1000, dump / reference);
            }
        }
    });
}
