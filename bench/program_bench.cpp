// The whole program: heaptest --iterations 1048576 in a folder with the shipped errors.lng,
// standard output to /dev/null and to a file, each run timed from its start to its exit. Prints
// the iterations per second of the median run for each destination. Beside it, the stress loop
// without dumps (--every 0) plain and with the checks as you go at every operation
// (--check-every 1), each with its start-up (a run of 0 iterations) taken off: prints the two
// rates of the loop and how many times slower the checked one runs. The environment variable
// ZO_HEAPTEST names another build of the program to measure instead of this build's.
#include "bench/bench_support.hpp"
#include "tests/support/temp_folder.hpp"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint64_t iterations = 1 << 20;
// The loops without dumps: long enough to take some 100 ms or more each, the checked one past
// the first 50,000 iterations, where the heap reaches its steady 460 blocks.
constexpr std::uint64_t plain_iterations = 1 << 22;
constexpr std::uint64_t checked_iterations = 1 << 18;

const char* program() {
    return zo::bench::program_to_run("ZO_HEAPTEST", ZO_HEAPTEST_PATH);
}

// A scratch folder holding the shipped language file, removed at exit.
const std::filesystem::path& folder() {
    struct scratch {
        zo::testing::temp_folder folder{"zo-program-"};
        scratch() {
            std::filesystem::copy_file(std::filesystem::path(ZO_SOURCE_DIR) / "errors.lng",
                                       folder.path() / "errors.lng");
        }
    };
    static const scratch s;
    return s.folder.path();
}

std::string output_file() {
    return (folder() / "out.txt").string();
}

// One run to its exit, with these options after the program's name. The scratch folder is made
// here, not in the child, which would leave it.
void run_once(const std::vector<std::string>& options, const std::string& out) {
    const std::filesystem::path& where = folder();
    std::vector<char*> argv{const_cast<char*>(program())};
    for (const std::string& option : options) {
        argv.push_back(const_cast<char*>(option.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT, 0644);
        if (in < 0 || fd < 0 || ::chdir(where.c_str()) != 0) {
            ::_exit(126);
        }
        ::dup2(in, 0);
        ::dup2(fd, 1);
        ::execv(program(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not run to its end\n", program());
        std::abort();
    }
}

void run_once(bool to_file) {
    run_once({"--iterations", std::to_string(iterations)}, to_file ? output_file() : "/dev/null");
}

// The loop without dumps for `count` iterations, with the options after them.
void run_loop(std::uint64_t count, std::vector<std::string> options) {
    options.insert(options.begin(), {"--iterations", std::to_string(count), "--every", "0"});
    run_once(options, "/dev/null");
}

void BM_program_to_null(benchmark::State& state) {
    for (auto _ : state) {
        run_once(false);
    }
}
// The output file of the previous run is removed outside the timing.
void BM_program_to_file(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(output_file());
        state.ResumeTiming();
        run_once(true);
    }
}
BENCHMARK(BM_program_to_null)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_program_to_file)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_loop_start(benchmark::State& state) {
    for (auto _ : state) {
        run_loop(0, {});
    }
}
void BM_loop_plain(benchmark::State& state) {
    for (auto _ : state) {
        run_loop(plain_iterations, {});
    }
}
void BM_loop_checked(benchmark::State& state) {
    for (auto _ : state) {
        run_loop(checked_iterations, {"--check-every", "1"});
    }
}
BENCHMARK(BM_loop_start)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_loop_plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_loop_checked)->Unit(benchmark::kMillisecond)->UseRealTime();

// Iterations per second of a loop's median run, its start-up's median taken off.
double loop_rate(const zo::bench::median_reporter& r, const char* loop, std::uint64_t count) {
    const double ms = r.median(loop) - r.median("BM_loop_start");
    return ms > 0 ? static_cast<double>(count) / ms * 1000 : 0;
}

} // namespace

int main(int argc, char** argv) {
    return zo::bench::run_benchmarks(argc, argv, [](const zo::bench::median_reporter& r) {
        for (const char* to : {"null", "file"}) {
            const double ms = r.median(std::string("BM_program_to_") + to);
            if (ms > 0) {
                std::printf("program to %s: %llu iterations in %.1f ms, %.2f M iterations/s\n", to,
                            static_cast<unsigned long long>(iterations), ms,
                            static_cast<double>(iterations) / ms / 1000);
            }
        }
        const double plain = loop_rate(r, "BM_loop_plain", plain_iterations);
        const double checked = loop_rate(r, "BM_loop_checked", checked_iterations);
        if (plain > 0 && checked > 0) {
            std::printf("loop --every 0: %.2f M iterations/s; with --check-every 1: %.1f k "
                        "iterations/s, 1/%.1f of the plain rate\n",
                        plain / 1e6, checked / 1e3, plain / checked);
        }
    });
}
