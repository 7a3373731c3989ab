// lngcheck on language files of 100 and of 1000 small sets, each run timed from its start to its
// exit with its report to /dev/null. Prints the median times and their ratio: a check whose cost
// grows with the sets alone gives about 10, one that grows with their square far more. The
// environment variable ZO_LNGCHECK names another build of the program to measure instead of this
// build's.
#include "bench/bench_support.hpp"
#include "tests/support/temp_folder.hpp"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* program() {
    return zo::bench::program_to_run("ZO_LNGCHECK", ZO_LNGCHECK_PATH);
}

// A scratch folder for the files, removed at exit.
const std::filesystem::path& folder() {
    static const zo::testing::temp_folder scratch{"zo-lngcheck-"};
    return scratch.path();
}

// A file of `sets` sets of one English text each, under names the program does not ask for, so
// that each set is one finding with its place.
std::string file_of(int sets) {
    const std::filesystem::path path = folder() / ("sets_" + std::to_string(sets) + ".lng");
    std::ofstream out(path, std::ios::binary);
    out << "#English\n";
    for (int i = 0; i < sets; ++i) {
        out << "\n[set " << i << "]\nEnglish: \"text " << i << "\"\n";
    }
    return path.string();
}

// One run to its exit; lngcheck's status 0 or 1 (warnings found) is a whole run.
void run_once(const std::string& file) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0) {
            ::_exit(126);
        }
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::execl(program(), program(), file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) > 1) {
        std::fprintf(stderr, "%s did not check %s\n", program(), file.c_str());
        std::abort();
    }
}

void check_sets(benchmark::State& state, int sets) {
    const std::string file = file_of(sets);
    for (auto _ : state) {
        run_once(file);
    }
}

void BM_lngcheck_100_sets(benchmark::State& state) {
    check_sets(state, 100);
}
void BM_lngcheck_1000_sets(benchmark::State& state) {
    check_sets(state, 1000);
}
BENCHMARK(BM_lngcheck_100_sets)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_lngcheck_1000_sets)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return zo::bench::run_benchmarks(argc, argv, [](const zo::bench::median_reporter& r) {
        const double few = r.median("BM_lngcheck_100_sets");
        const double many = r.median("BM_lngcheck_1000_sets");
        if (few > 0 && many > 0) {
            std::fprintf(r.summary_stream(),
                         "lngcheck: 100 sets in %.2f ms, 1000 sets in %.2f ms, ratio %.1f\n", few,
                         many, many / few);
        }
    });
}
