// What the benchmark programs share: every benchmark of a program runs in repetitions whose order
// is shuffled among the benchmarks (so a noisy stretch of the machine hits all of them alike), and
// the median time per iteration of each is kept, so a program can print ratios measured in the
// same run. Arguments given on the command line take precedence over these defaults.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zo::bench {

// Reports through the display the command line chose (--benchmark_format, --benchmark_color,
// --benchmark_counters_tabular, as the library's own would) and keeps, per benchmark, the median of
// its repetitions (ns per iteration) and the median of each of its counters. Made once the
// library has read the command line.
class median_reporter : public benchmark::BenchmarkReporter {
  public:
    median_reporter() : display_(benchmark::CreateDefaultDisplayReporter()) {}

    bool ReportContext(const Context& context) override { return display_->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
                for (const auto& [name, counter] : run.counters) {
                    counters_[run.run_name.function_name + "." + name] = counter.value;
                }
            }
        }
        display_->ReportRuns(runs);
    }
    void Finalize() override { display_->Finalize(); }
    // Where a program's summary lines go: standard output after the console's table, standard
    // error after a JSON or CSV document, which then stays whole.
    std::FILE* summary_stream() const {
        return dynamic_cast<const benchmark::ConsoleReporter*>(display_) != nullptr ? stdout
                                                                                    : stderr;
    }
    // The median ns per iteration, 0 for a benchmark that did not run.
    double median(const std::string& benchmark) const { return find(medians_, benchmark); }
    double counter(const std::string& benchmark, const std::string& name) const {
        return find(counters_, benchmark + "." + name);
    }

  private:
    static double find(const std::map<std::string, double>& m, const std::string& key) {
        const auto it = m.find(key);
        return it == m.end() ? 0.0 : it->second;
    }
    benchmark::BenchmarkReporter* display_; // the library's, which keeps it
    std::map<std::string, double> medians_;
    std::map<std::string, double> counters_;
};

// The program a benchmark runs: the one the environment variable `variable` names, to measure
// another build, else this build's `built`.
inline const char* program_to_run(const char* variable, const char* built) {
    const char* chosen = std::getenv(variable);
    return chosen != nullptr ? chosen : built;
}

// Runs the registered benchmarks, by default in 15 shuffled repetitions of at least 0.2 s each
// with only the aggregates shown, then hands the medians to `summary`.
inline int run_benchmarks(int argc, char** argv,
                          const std::function<void(const median_reporter&)>& summary) {
    std::vector<char*> args(argv, argv + argc);
    const auto given = [&](const char* flag) {
        for (int i = 1; i < argc; ++i) {
            if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) {
                return true;
            }
        }
        return false;
    };
    static char repetitions[] = "--benchmark_repetitions=15";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    static char min_time[] = "--benchmark_min_time=0.2";
    if (!given("--benchmark_repetitions")) {
        args.push_back(repetitions);
        args.push_back(interleaving);
        args.push_back(aggregates);
    }
    if (!given("--benchmark_min_time")) {
        args.push_back(min_time);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    median_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    summary(reporter);
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}

} // namespace zo::bench
