// The whole program: heaptest --iterations 1048576 in a folder with the shipped errors.lng,
// standard output to /dev/null and to a file, each run timed from its start to its exit. Prints
// the iterations per second of the median run for each destination. The environment variable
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

namespace {

constexpr std::uint64_t iterations = 1 << 20;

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

// One run to its exit. The scratch folder is made here, not in the child, which would leave it.
void run_once(bool to_file) {
    const std::filesystem::path& where = folder();
    const std::string out = to_file ? output_file() : "/dev/null";
    const std::string count = std::to_string(iterations);
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT, 0644);
        if (in < 0 || fd < 0 || ::chdir(where.c_str()) != 0) {
            ::_exit(126);
        }
        ::dup2(in, 0);
        ::dup2(fd, 1);
        ::execl(program(), program(), "--iterations", count.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not run to its end\n", program());
        std::abort();
    }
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
    });
}
